#pragma once
// A control array: controls of one kind sharing a name, told apart by index from 0.

#include "platform/forms/RuntimeError.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ondessa::forms {

class Form;

template<typename ControlType>
class ControlArray {
public:
    template<typename Definition>
    ControlArray(Form& parent, const std::string& name, const std::vector<Definition>& definitions)
    {
        for (std::size_t i = 0; i < definitions.size(); ++i)
            m_members.push_back(std::make_unique<ControlType>(parent, name, definitions[i], int(i)));
    }

    // An index outside the array is the runtime's "Control array element doesn't exist".
    ControlType& operator()(int index) const
    {
        if (index < 0 || std::size_t(index) >= m_members.size())
            throw RuntimeError { 340, "Control array element '" + std::to_string(index) + "' doesn't exist" };
        return *m_members[std::size_t(index)];
    }
    std::size_t size() const { return m_members.size(); }

private:
    std::vector<std::unique_ptr<ControlType>> m_members;
};

} // namespace ondessa::forms
