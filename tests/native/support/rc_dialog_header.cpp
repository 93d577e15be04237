// Build-time generator: reads one DIALOGEX template and the ICON statements of a
// resource script (with the #defines of a header it includes) and writes a C++
// header that gives the native tests the program's own dialog, so that the
// simulated dialog shows what the real one would.
//
//   rc_dialog_header <script.rc> <resource.h> <dialog symbol> <namespace> <out.h>
//
// Only the statements the script uses are understood; anything else inside the
// dialog's block stops the build, so the header never misses a control silently.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Control {
    std::string kind;
    std::string text;
    std::string idName;
    std::string className;  // the window class the dialog manager creates the control of
    long id = 0;
    bool tabStop = false;
};

std::map<std::string, long> g_ids = {
    // The dialog ids the platform's own headers define.
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
    {"IDYES", 6}, {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "rc_dialog_header: %s\n", why.c_str());
    std::exit(1);
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        const auto comment = line.find("//");
        if (comment != std::string::npos && line.find('"') > comment) line.erase(comment);
        lines.push_back(Trim(line));
    }
    return lines;
}

void ReadDefines(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string directive, name;
        long value = 0;
        if (in >> directive >> name >> value && directive == "#define") g_ids[name] = value;
    }
}

long Resolve(const std::string& token) {
    if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-'))
        return std::strtol(token.c_str(), nullptr, 0);
    auto it = g_ids.find(token);
    if (it == g_ids.end()) Fail("unknown identifier " + token);
    return it->second;
}

// The statement's fields, split on commas outside quotes; a quoted field keeps its
// quotes so a text can be told from a name.
std::vector<std::string> Fields(const std::string& rest) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            if (quoted && i + 1 < rest.size() && rest[i + 1] == '"') {  // "" is one quote
                field += "\"\"";
                ++i;
                continue;
            }
            quoted = !quoted;
        }
        if (c == ',' && !quoted) {
            fields.push_back(Trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(Trim(field));
    return fields;
}

std::string Unquote(const std::string& field) {
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') Fail("expected a text: " + field);
    std::string text;
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        if (field[i] == '"' && field[i + 1] == '"') ++i;
        text += field[i];
    }
    return text;
}

// A UTF-8 text as a u"..." literal.
std::string Literal(const std::string& text) {
    std::string out = "u\"";
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned cp = c;
        int extra = 0;
        if (c >= 0xF0) cp = c & 0x07, extra = 3;
        else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
        for (int k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
        i += 1 + extra;
        char buffer[16];
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
        } else {
            std::snprintf(buffer, sizeof buffer, cp > 0xFFFF ? "\\U%08X" : "\\u%04X", cp);
            out += buffer;
        }
    }
    return out + "\"";
}

bool HasStyle(const std::string& styles, const std::string& flag, bool negated) {
    std::istringstream in(styles);
    std::string word, previous;
    while (in >> word) {
        if (word == "|") continue;
        if (word == flag) return negated ? previous == "NOT" : previous != "NOT";
        previous = word;
    }
    return false;
}

Control ParseControl(const std::string& kind, const std::string& rest) {
    // Text-first statements: KIND "text", id, x, y, w, h[, style[, exstyle]].
    static const std::map<std::string, bool> kTextFirst = {
        {"LTEXT", false},        {"RTEXT", false},       {"CTEXT", false},           {"GROUPBOX", false},
        {"PUSHBUTTON", true},    {"DEFPUSHBUTTON", true}, {"CHECKBOX", true},        {"AUTOCHECKBOX", true},
        {"RADIOBUTTON", true},   {"AUTORADIOBUTTON", true}, {"STATE3", true},        {"AUTO3STATE", true},
    };
    const auto fields = Fields(rest);
    Control control;
    control.kind = kind;
    std::string styles;
    bool tabByDefault = false;
    if (auto it = kTextFirst.find(kind); it != kTextFirst.end()) {
        if (fields.size() < 6) Fail(kind + " with too few fields");
        control.text = Unquote(fields[0]);
        control.idName = fields[1];
        if (fields.size() > 6) styles = fields[6];
        tabByDefault = it->second;
    } else if (kind == "EDITTEXT" || kind == "LISTBOX" || kind == "COMBOBOX") {
        if (fields.size() < 5) Fail(kind + " with too few fields");
        control.idName = fields[0];
        if (fields.size() > 5) styles = fields[5];
        tabByDefault = true;
    } else if (kind == "CONTROL") {  // CONTROL "text", id, class, style, x, y, w, h
        if (fields.size() < 8) Fail("CONTROL with too few fields");
        control.text = Unquote(fields[0]);
        control.idName = fields[1];
        control.className = Unquote(fields[2]);
        styles = fields[3];
    } else {
        Fail("statement not understood in the dialog: " + kind);
    }
    // The predefined classes the other statements stand for.
    static const std::map<std::string, std::string> kClassOf = {
        {"LTEXT", "Static"},        {"RTEXT", "Static"},          {"CTEXT", "Static"},      {"GROUPBOX", "Button"},
        {"PUSHBUTTON", "Button"},   {"DEFPUSHBUTTON", "Button"},  {"CHECKBOX", "Button"},   {"AUTOCHECKBOX", "Button"},
        {"RADIOBUTTON", "Button"},  {"AUTORADIOBUTTON", "Button"}, {"STATE3", "Button"},    {"AUTO3STATE", "Button"},
        {"EDITTEXT", "Edit"},       {"LISTBOX", "ListBox"},       {"COMBOBOX", "ComboBox"},
    };
    if (auto it = kClassOf.find(kind); it != kClassOf.end()) control.className = it->second;
    control.id = Resolve(control.idName);
    control.tabStop = tabByDefault ? !HasStyle(styles, "WS_TABSTOP", true) : HasStyle(styles, "WS_TABSTOP", false);
    return control;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) Fail("usage: rc_dialog_header <script.rc> <resource.h> <dialog symbol> <namespace> <out.h>");
    const std::string script = argv[1], symbols = argv[2], dialogName = argv[3], space = argv[4], out = argv[5];
    const auto rc = Lines(script);
    ReadDefines(Lines(symbols));
    ReadDefines(rc);
    const long dialogId = Resolve(dialogName);

    std::vector<std::pair<std::string, long>> icons;
    std::string caption;
    std::vector<Control> controls;
    bool found = false;
    for (std::size_t i = 0; i < rc.size(); ++i) {
        std::istringstream in(rc[i]);
        std::string name, type;
        if (!(in >> name >> type)) continue;
        if (type == "ICON") icons.emplace_back(name, Resolve(name));
        if (type != "DIALOGEX" && type != "DIALOG") continue;
        if (Resolve(name) != dialogId) continue;
        found = true;
        std::size_t j = i + 1;
        for (; j < rc.size() && rc[j] != "BEGIN" && rc[j] != "{"; ++j)
            if (rc[j].rfind("CAPTION", 0) == 0) caption = Unquote(Trim(rc[j].substr(7)));
        for (++j; j < rc.size() && rc[j] != "END" && rc[j] != "}"; ++j) {
            if (rc[j].empty()) continue;
            std::string line = rc[j];
            while (!line.empty() && line.back() == ',' && j + 1 < rc.size()) line += " " + rc[++j];
            const auto gap = line.find_first_of(" \t");
            if (gap == std::string::npos) Fail("statement not understood in the dialog: " + line);
            controls.push_back(ParseControl(line.substr(0, gap), Trim(line.substr(gap))));
        }
        if (j == rc.size()) Fail("the dialog's block has no END");
        i = j;
    }
    if (!found) Fail("no dialog " + dialogName + " in " + script);

    std::ofstream header(out);
    header << "// Generated at build time by rc_dialog_header from " << script << ": do not edit.\n"
           << "#pragma once\n\n#include <string_view>\n\n#include \"platform/sim/windowing.h\"\n\n"
           << "namespace " << space << " {\n\n"
           << "inline constexpr unsigned kDialogId = " << dialogId << ";  // " << dialogName << "\n"
           << "inline constexpr unsigned kIconIds[] = {";
    for (std::size_t i = 0; i < icons.size(); ++i) header << (i ? ", " : "") << icons[i].second;
    header << "};\n\n// A control's id by its name in the script; -1 when the dialog has none of that name.\n"
           << "constexpr int ControlId(std::string_view name) {\n";
    for (const auto& c : controls) header << "    if (name == \"" << c.idName << "\") return " << c.id << ";\n";
    header << "    return -1;\n}\n\n"
           << "// The dialog as the template builds it: its caption and its controls, in order.\n"
           << "inline sim::DialogTemplate Dialog() {\n"
           << "    return sim::DialogTemplate{kDialogId, " << Literal(caption) << ", {\n";
    for (const auto& c : controls)
        header << "        {" << c.id << ", " << Literal(c.text) << ", " << (c.tabStop ? "true" : "false") << ", "
               << Literal(c.className) << "},  // "
               << c.kind << " " << c.idName << "\n";
    header << "    }};\n}\n\n}  // namespace " << space << "\n";
    return header ? 0 : 1;
}
