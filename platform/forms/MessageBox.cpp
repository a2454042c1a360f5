#include "platform/forms/MessageBox.h"

#include "platform/forms/CommandButton.h"
#include "platform/forms/Label.h"
#include "platform/forms/Runtime.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace ondessa::forms {

namespace {

constexpr int kMargin = 24; // pixels around the prompt
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

struct Layout {
    Placement client, prompt, button;
};

// Sized to the prompt, in the runtime's default font, with the button centred below it.
Layout layOut(const std::string& prompt)
{
    Runtime& runtime = Runtime::current();
    const TwipScale& scale = runtime.scale();
    const platform::TextExtent text = runtime.services().textRenderer().measure(platform::FontDescription {}, prompt, runtime.dotsPerInch());
    const int width = std::max(text.width, kButtonWidth) + 2 * kMargin;
    const int buttonTop = kMargin + text.height() + 18;
    const int height = buttonTop + kButtonHeight + 14;
    auto twips = [&](int x, int y, int w, int h) {
        return Placement { scale.toTwipsX(x), scale.toTwipsY(y), scale.toTwipsX(w), scale.toTwipsY(h) };
    };
    return { twips(0, 0, width, height), twips(kMargin, kMargin, text.width + 2, text.height()),
        twips((width - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight) };
}

class MessageBoxForm final : public Form {
public:
    MessageBoxForm(const std::string& prompt, const std::string& title, const Layout& layout)
        : Form({ .caption = title, .borderStyle = BorderStyle::FixedDialog, .showInTaskbar = false, .client = layout.client,
            .startUpPosition = StartUpPosition::CenterScreen })
        , m_prompt(*this, "Prompt", { .placement = layout.prompt, .caption = prompt, .backStyle = BackStyle::Transparent })
        , m_ok(*this, "OK", { .placement = layout.button, .caption = "OK" }, [this] { Hide(); })
    {
    }

    // Closing the box answers it, as its OK button does.
    void closeRequested() override { Hide(); }
    // So does Escape, as the system's own message box does.
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t) override
    {
        if (KeyCode == platform::kKeyEscape)
            Hide();
    }

private:
    Label m_prompt;
    CommandButton m_ok;
};

// The box belongs to the program's front window: the last one shown that is still visible.
platform::WindowHandle ownerWindow(const Runtime& runtime)
{
    const std::vector<Form*>& forms = runtime.loadedForms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        if ((*it)->isVisible())
            return (*it)->hWnd();
    return platform::kNoWindow;
}

} // namespace

int MsgBox(const std::string& prompt, int, const std::string& title)
{
    Runtime& runtime = Runtime::current();
    const std::string caption = title.empty() ? runtime.identity().name : title;
    if (const std::optional<int> answer = runtime.windowSystem().showMessageBox(ownerWindow(runtime), prompt, caption))
        return *answer;
    MessageBoxForm box(prompt, caption, layOut(prompt));
    runtime.beginModal(box);
    struct EndModal {
        Runtime& runtime;
        ~EndModal() { runtime.endModal(); }
    } endModal { runtime };
    box.Show(ShowMode::Modal);
    return vbOK;
}

} // namespace ondessa::forms
