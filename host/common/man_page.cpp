#include "host/common/man_page.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

// Text as roff prints it: backslashes and hyphens escaped, never a control line.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "tunectl: describe ..." without the tool's name.
std::string Summary(const CLI::App& app, const ToolFacts& facts) {
    std::string d = app.get_description();
    const std::string prefix = facts.name + ": ";
    if (d.compare(0, prefix.size(), prefix) == 0) d = d.substr(prefix.size());
    return d;
}

std::vector<const CLI::Option*> Shown(const CLI::App& app, bool positional) {
    std::vector<const CLI::Option*> shown;
    for (const CLI::Option* o : app.get_options())
        if (!o->get_group().empty() && o->get_positional() == positional) shown.push_back(o);
    return shown;
}

std::vector<const CLI::App*> Commands(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App*) { return true; });
}

std::string OptionEntry(const CLI::Option* o) {
    std::string names;
    for (const std::string& n : o->get_snames()) names += (names.empty() ? "" : ", ") + std::string("\\fB\\-") + n + "\\fR";
    for (const std::string& n : o->get_lnames()) names += (names.empty() ? "" : ", ") + std::string("\\fB\\-\\-") + Roff(n) + "\\fR";
    if (o->get_positional()) names = "\\fI" + Roff(o->get_name()) + "\\fR";
    else if (!o->get_type_name().empty()) names += " \\fI" + Roff(o->get_type_name()) + "\\fR";
    std::string text = Roff(o->get_description());
    if (!o->get_default_str().empty()) text += " (default: " + Roff(o->get_default_str()) + ")";
    if (o->get_items_expected_max() > 1 || o->get_expected_max() > 1) text += "; may be given more than once";
    if (!o->get_envname().empty()) text += "; default from the environment variable " + Roff(o->get_envname());
    return ".TP\n" + names + "\n" + text + "\n";
}

std::string Synopsis(const CLI::App& command, const std::string& tool) {
    std::string s = ".B " + Roff(tool) + "\n[\\fIOPTIONS\\fR] \\fB" + Roff(command.get_name()) + "\\fR";
    for (const CLI::Option* o : Shown(command, false))
        if (o->get_name() != "--help") {
            s += " [\\fICOMMAND OPTIONS\\fR]";
            break;
        }
    for (const CLI::Option* p : Shown(command, true))
        s += p->get_required() ? " \\fI" + Roff(p->get_name()) + "\\fR" : " [\\fI" + Roff(p->get_name()) + "\\fR]";
    return s + "\n";
}

std::string Rows(const TextRows& rows) {
    std::string s;
    for (const auto& [key, text] : rows) s += ".TP\n.B " + Roff(key) + "\n" + Roff(text) + "\n";
    return s;
}

std::string Words(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::vector<std::string> OptionNames(const CLI::App& app, bool valuedOnly) {
    std::vector<std::string> names;
    for (const CLI::Option* o : Shown(app, false)) {
        if (valuedOnly && o->get_type_name().empty()) continue;  // a flag
        for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
        for (const std::string& n : o->get_snames()) names.push_back("-" + n);
    }
    return names;
}

}  // namespace

std::string ManPage(const CLI::App& app, const ToolFacts& facts) {
    std::string page = ".TH " + Upper(facts.name) + " 1 \"\" \"" + Roff(facts.name) + " " + ProjectVersion() +
                       "\" \"User Commands\"\n";
    page += ".SH NAME\n" + Roff(facts.name) + " \\- " + Roff(Summary(app, facts)) + "\n";
    page += ".SH SYNOPSIS\n";
    for (const CLI::App* c : Commands(app)) page += Synopsis(*c, facts.name) + ".br\n";
    page += ".SH OPTIONS\nThe options before the command, which every command takes.\n";
    for (const CLI::Option* o : Shown(app, false)) page += OptionEntry(o);
    page += ".SH COMMANDS\n";
    for (const CLI::App* c : Commands(app)) {
        page += ".SS " + Roff(c->get_name()) + "\n" + Roff(c->get_description()) + "\n";
        for (const CLI::Option* o : Shown(*c, true)) page += OptionEntry(o);
        for (const CLI::Option* o : Shown(*c, false))
            if (o->get_name() != "--help") page += OptionEntry(o);
        for (const auto& [command, note] : facts.commandNotes)
            if (command == c->get_name()) page += ".PP\n" + Roff(note) + "\n";
    }
    page += ".SH EXIT STATUS\n" + Rows(facts.exitStatus);
    if (!facts.environment.empty()) page += ".SH ENVIRONMENT\n" + Rows(facts.environment);
    return page;
}

std::string BashCompletion(const CLI::App& app, const ToolFacts& facts) {
    const std::string fn = "_" + facts.name;
    std::vector<std::string> valued = OptionNames(app, true), commandNames;
    for (const CLI::App* c : Commands(app)) {
        commandNames.push_back(c->get_name());
        for (const std::string& n : OptionNames(*c, true))
            if (!Contains(valued, n)) valued.push_back(n);
    }
    std::string s = "# bash completion for " + facts.name + ", made from its command line by " + facts.name +
                    " " + ProjectVersion() + "\n";
    s += fn + "() {\n";
    s += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    s += "    local commands=\"" + Words(commandNames) + "\"\n";
    s += "    local valued=\"" + Words(valued) + "\"\n";
    s += "    local command=\"\" skip=\"\" i w\n";
    s += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
    s += "        w=${COMP_WORDS[i]}\n";
    s += "        if [[ -n $skip ]]; then skip=\"\"; continue; fi\n";
    s += "        case \" $valued \" in *\" $w \"*) skip=1; continue ;; esac\n";
    s += "        [[ $w == -* ]] && continue\n";
    s += "        case \" $commands \" in *\" $w \"*) command=$w; break ;; esac\n";
    s += "    done\n";
    // The value of the option just typed: a file, one of its words, or nothing to offer.
    s += "    case $prev in\n";
    for (const auto& [option, words] : facts.valueWords)
        s += "        " + option + ") COMPREPLY=($(compgen -W \"" + Words(words) + "\" -- \"$cur\")); return ;;\n";
    std::vector<std::string> fileOptions, plainOptions;
    for (const std::string& v : valued) {
        bool hasWords = false;
        for (const auto& [option, words] : facts.valueWords) hasWords = hasWords || option == v;
        if (hasWords) continue;
        (Contains(facts.fileValues, v) ? fileOptions : plainOptions).push_back(v);
    }
    auto alternatives = [](const std::vector<std::string>& words) {
        std::string a;
        for (const std::string& w : words) a += (a.empty() ? "" : "|") + w;
        return a;
    };
    if (!fileOptions.empty()) s += "        " + alternatives(fileOptions) + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    if (!plainOptions.empty()) s += "        " + alternatives(plainOptions) + ") COMPREPLY=(); return ;;\n";
    s += "    esac\n";
    s += "    local options=\"" + Words(OptionNames(app, false)) + "\" files=\"\"\n";
    s += "    case $command in\n";
    for (const CLI::App* c : Commands(app)) {
        bool fileOperand = false;
        for (const CLI::Option* p : Shown(*c, true)) fileOperand = fileOperand || Contains(facts.fileValues, p->get_name());
        s += "        " + c->get_name() + ") options=\"" + Words(OptionNames(*c, false)) + " $options\"" +
             (fileOperand ? "; files=1" : "") + " ;;\n";
    }
    s += "    esac\n";
    s += "    if [[ $cur == -* ]]; then\n";
    s += "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n";
    s += "    elif [[ -z $command ]]; then\n";
    s += "        COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n";
    s += "    elif [[ -n $files ]]; then\n";
    s += "        COMPREPLY=($(compgen -f -- \"$cur\"))\n";
    s += "    fi\n";
    s += "}\n";
    s += "complete -o filenames -F " + fn + " " + facts.name + "\n";
    return s;
}

}  // namespace host
