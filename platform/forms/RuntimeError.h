#pragma once
// How the runtime stops the program. `End` unwinds with ProgramEnd (the process entry point, or a
// test, catches it); an error the program does not handle unwinds with RuntimeError, whose message
// the runtime shows before it ends the program.

#include <string>

namespace ondessa::forms {

struct ProgramEnd { };

struct RuntimeError {
    int number = 0;
    std::string description;

    static RuntimeError overflow() { return { 6, "Overflow" }; }
    static RuntimeError divisionByZero() { return { 11, "Division by zero" }; }
    static RuntimeError invalidPicture(std::string detail) { return { 481, "Invalid picture: " + detail }; }
    static RuntimeError invalidArgument() { return { 5, "Invalid procedure call or argument" }; }
    static RuntimeError outOfMemory() { return { 7, "Out of memory" }; }
};

} // namespace ondessa::forms
