/*
 * Builds the text of an autostart desktop file. The Exec value goes through three steps in a fixed
 * order. First each word is quoted and its special characters are escaped with a backslash. Then
 * percent signs are doubled. Last, the whole line is escaped as a string value, which also doubles
 * the backslashes that quoting added.
 */
#include "platform/gtk/desktop_entry.h"

namespace velmora::platform {

namespace {

std::string quote_exec_word(std::string_view word) {
    std::string quoted = "\"";
    for (char const c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string double_percent_signs(std::string_view text) {
    std::string doubled;
    for (char const c : text) {
        doubled += c;
        if (c == '%') {
            doubled += '%';
        }
    }
    return doubled;
}

} // namespace

std::string escape_desktop_string(std::string_view value) {
    std::string escaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        switch (char const c = value[i]) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case ' ':
            // Readers drop blanks before a value.
            escaped += i == 0 ? "\\s" : " ";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string desktop_exec_value(std::string_view program,
                               std::vector<std::string> const& arguments) {
    // Example: program /opt/x with argument 50% gives "/opt/x" "50%%" before string escaping. A
    // '$' inside a word is written as \$ and ends up as \\$ in the file.
    std::string words = quote_exec_word(program);
    for (auto const& argument : arguments) {
        words += ' ';
        words += quote_exec_word(argument);
    }
    return escape_desktop_string(double_percent_signs(words));
}

std::string desktop_entry_text(StartAtLoginEntry const& entry) {
    // Only the Name and Exec lines vary. Name gets string escaping alone because it is not a
    // command line.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           escape_desktop_string(entry.value_name) +
           "\n"
           "Exec=" +
           desktop_exec_value(entry.executable_path, entry.launch_arguments) + "\n";
}

} // namespace velmora::platform
