/*
 * Turns a failed command-line parse into one line of text. ParseErrorText looks at the words the
 * parser left over, decides whether the first fault is an option, a command or a stray argument,
 * and collects the names that would have fitted there. Unknown passes those names to NearestWord,
 * which tries a unique prefix first and then EditDistance. With nothing left over, the text is a
 * list of commands or the parser's own message.
 */
#include "host/common/command_suggestion.h"

#include <algorithm>

namespace host {

// Fills a table in which d[i][j] is the cost of turning the first i letters of a into the first j
// of b, so the last cell is the answer. "lst" to "list" costs 1.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbouring letters the other way round count as one edit: "sned" to "send"
            // costs 1, where substitutions alone would cost 2. The bounds keep i - 2 and j - 2
            // inside the table.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::optional<std::string> NearestWord(const std::string& word, const std::vector<std::string>& candidates) {
    // "sens" for sensors: the one candidate that starts so.
    std::optional<std::string> prefixed;
    bool manyPrefixed = false;
    for (const std::string& c : candidates)
        if (word.size() >= 2 && c.size() > word.size() && c.compare(0, word.size(), word) == 0) {
            // A second prefix match makes the prefix ambiguous, and the choice falls to the edit
            // distance below.
            manyPrefixed = manyPrefixed || prefixed.has_value();
            prefixed = c;
        }
    if (prefixed && !manyPrefixed) return prefixed;
    std::optional<std::string> best;
    // Starting at 3 admits distances of 0 to 2 only, because a candidate must be strictly nearer
    // to be taken.
    size_t bestDistance = 3;
    bool tie = false;
    for (const std::string& c : candidates) {
        const size_t d = EditDistance(word, c);
        if (d < bestDistance) {
            best = c;
            bestDistance = d;
            // A strictly nearer candidate makes an earlier tie irrelevant.
            tie = false;
        } else if (d == bestDistance && best) {
            tie = true;
        }
    }
    // The distance must stay below the word's length, or a two-letter word would match any other
    // two letters by two substitutions.
    if (best && !tie && bestDistance < word.size()) return best;
    return std::nullopt;
}

namespace {

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The filter that accepts everything yields all defined subcommands; without a filter CLI11
    // returns only those it parsed.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// Every option name ("--watch", "-h") a command takes, with those of the tool before it.
std::vector<std::string> OptionNames(const CLI::App* command, const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* a : {command, &app}) {
        if (a == nullptr) continue;
        for (const CLI::Option* o : a->get_options()) {
            // Positionals have no dashed name to suggest, and CLI11 hides options with an empty
            // group from the help.
            if (o->get_positional() || o->get_group().empty()) continue;
            for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
            for (const std::string& n : o->get_snames()) names.push_back("-" + n);
        }
    }
    return names;
}

std::string Listed(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : ", ") + w;
    return s;
}

std::string Unknown(const char* what, const std::string& word, const std::vector<std::string>& candidates) {
    if (auto near = NearestWord(word, candidates)) return std::string("unknown ") + what + " \"" + word + "\" (did you mean " + *near + "?)";
    return std::string("unknown ") + what + " \"" + word + "\"";
}

}  // namespace

std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& error, const std::string& tool) {
    const CLI::App* command = nullptr;
    // The last parsed subcommand is kept; command stays null when none was recognised.
    for (const CLI::App* sub : app.get_subcommands()) command = sub;
    const std::vector<std::string> left = app.remaining(true);
    const std::string help = " (" + tool + (command ? " " + command->get_name() : "") + " --help shows the usage)";
    for (const std::string& word : left) {
        // A lone "-" is not taken for an option. Dashed words are looked for first, so an unknown
        // option is told before a stray argument that precedes it.
        if (word.size() > 1 && word[0] == '-') {
            // The value is cut off before the comparison: "--watch=3" is looked up as "--watch".
            const std::string name = word.substr(0, word.find('='));
            return Unknown("option", name, OptionNames(command, app)) + help;
        }
    }
    if (!left.empty()) {
        if (command == nullptr) {
            const std::vector<std::string> commands = CommandNames(app);
            // With a near name the suggestion is enough; otherwise the line lists all the
            // commands.
            if (NearestWord(left.front(), commands)) return Unknown("command", left.front(), commands);
            return Unknown("command", left.front(), commands) + "; the commands: " + Listed(commands);
        }
        return "unexpected argument \"" + left.front() + "\"" + help;
    }
    if (command == nullptr && !app.get_subcommands([](const CLI::App*) { return true; }).empty() &&
        app.get_require_subcommand_min() > 0)
        return "a command is needed: " + Listed(CommandNames(app)) + help;
    return error.what() + help;
}

}  // namespace host
