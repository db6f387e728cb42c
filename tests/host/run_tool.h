// Runs one of the tools as a person would, in a process of its own, and
// keeps its exit status and output.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tool_test {

struct RunResult {
    int exitCode;  // -signal when the program was killed
    std::string out, err;
};

struct RunOptions {
    rlim_t fileSizeLimit = RLIM_INFINITY;  // no file beyond this many bytes
    bool killAtLimit = true;               // SIGXFSZ kills at the limit; else the write fails (a full disk)
    bool keepOutput = true;
    bool asNobody = false;                 // drop root's rights first (uid and gid 65534)
    unsigned timeoutSeconds = 0;           // SIGALRM ends a run that takes longer (0: none)
};

inline std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void Spit(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Starts the program; Wait() collects it.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const RunOptions& o = {})
        : options_(o) {
        static int serial = 0;
        const std::string base = "/tmp/tool_run_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        outPath_ = base + ".out";
        errPath_ = base + ".err";
        pid_ = fork();
        if (pid_ != 0) return;
        const int out = o.keepOutput ? open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666) : open("/dev/null", O_WRONLY);
        const int err = o.keepOutput ? open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666) : open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(err, 2);
        if (o.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{o.fileSizeLimit, o.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            if (!o.killAtLimit) signal(SIGXFSZ, SIG_IGN);
        }
        if (o.timeoutSeconds != 0) alarm(o.timeoutSeconds);  // kept across exec
        if (o.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    pid_t Pid() const { return pid_; }
    const std::string& OutPath() const { return outPath_; }
    RunResult Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), "", ""};
        if (options_.keepOutput) {
            const auto out = Slurp(outPath_), err = Slurp(errPath_);
            r.out.assign(out.begin(), out.end());
            r.err.assign(err.begin(), err.end());
            unlink(outPath_.c_str());
            unlink(errPath_.c_str());
        }
        return r;
    }

private:
    RunOptions options_;
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
};

inline RunResult Run(const std::string& program, const std::vector<std::string>& args, const RunOptions& o = {}) {
    return Child(program, args, o).Wait();
}

// The one JSON document a tool printed on stdout; a test failure (and an empty object) otherwise.
inline nlohmann::json Json(const RunResult& r) {
    try {
        return nlohmann::json::parse(r.out);
    } catch (const std::exception&) {
        ADD_FAILURE() << "not one JSON document:\n" << r.out << "\nstderr:\n" << r.err;
        return nlohmann::json::object();
    }
}

// A command line's words, split at spaces (no quoting).
inline std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The entry of a JSON array of items or readings whose "id" is `id`; a test failure (and null) when
// there is none.
inline nlohmann::json ById(const nlohmann::json& entries, const std::string& id) {
    if (entries.is_array())
        for (const nlohmann::json& e : entries)
            if (e.contains("id") && e["id"] == id) return e;
    ADD_FAILURE() << "no entry " << id;
    return nullptr;
}

}  // namespace tool_test
