// Test fixture helper: clears the variables the terminal detection reads and
// puts the process environment back afterwards.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

class EnvGuard {
public:
    // Saves each listed variable that is set and then unsets it, so a test starts with none of
    // them.
    EnvGuard() {
        for (const char* name : NAMES) {
            if (const char* v = std::getenv(name)) saved_[name] = v;
            unsetenv(name);
        }
    }
    // Variables that were unset at construction are unset again and the rest get their saved
    // values back, undoing any setenv the test made.
    ~EnvGuard() {
        for (const char* name : NAMES) {
            const auto it = saved_.find(name);
            if (it == saved_.end())
                unsetenv(name);
            else
                setenv(name, it->second.c_str(), 1);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    // Only these names are guarded, so a test that changes any other variable, such as PATH, must
    // put it back itself.
    static constexpr const char* NAMES[] = {
        "VEXLOR_RENDER",
        "TMUX",
        "TERM",
        "TERM_PROGRAM",
        "TERM_PROGRAM_VERSION",
        "KITTY_WINDOW_ID",
        "GHOSTTY_RESOURCES_DIR",
        "LC_TERMINAL",
        "LC_TERMINAL_VERSION",
        "WEZTERM_EXECUTABLE",
        "KONSOLE_VERSION",
    };

private:
    // Holds entries only for the variables that were set when the guard was built.
    std::map<std::string, std::string> saved_;
};
