/*
 * Runs an outside dialog program (`CVL_DIALOG` or zenity) with a plain argument vector and reads
 * the chosen path from its standard output through a pipe. The argument builders and answer rules
 * feed runAndRead, and dialogAnswer turns its result into a path or "". A default extension is
 * added to answers that lack one. When that added extension names an existing file, a separate
 * question dialog asks before overwriting. shellOpen starts the desktop opener without waiting and
 * reaps it on a detached thread.
 */
#include "app/dialogs/dialogs.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/dialogs/dialogs_internal.h"

// posix_spawnp is given the environment explicitly, so children see this process's current
// variables.
extern char** environ;

namespace cvl {

namespace fs = std::filesystem;

// GTK matches patterns case-sensitively, so each lists both cases.
const FileFilters kBoardFilters = {
    {"Tablas / Boards (*.stl, *.s3dx)", "*.stl *.STL *.s3dx *.S3DX"},
    {"STL (*.stl)", "*.stl *.STL"},
    {"Shape3d (*.s3dx)", "*.s3dx *.S3DX"},
};
const FileFilters kProjectFilters = {
    {"Corvel (*.corvel)", "*.corvel *.CORVEL"},
};
const FileFilters kStructureFilters = {
    {"Estructura Corvel / Corvel structure (*.corvels)", "*.corvels *.CORVELS"},
    {"Proyecto Corvel / Corvel project (*.corvel)", "*.corvel *.CORVEL"},
};

namespace {

constexpr const char* kFolderDialogTitle = "Carpeta donde guardar las piezas";

std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so `CVL_DIALOG=` still falls back to the default program.
    return value && *value ? value : fallback;
}

// The pointers point into `program` and `args`, so argv is valid only while both strings live;
// spawn keeps its own copy of `args` alive across the call.
std::vector<char*> argvOf(const std::string& program, std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Starts the program with standard input from /dev/null and standard output
// to `outFd` (or /dev/null when negative). Returns the child's id or -1.
pid_t spawn(const std::string& program, std::vector<std::string> args, int outFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so the child never reads from this program's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argvOf(program, args);
    pid_t pid = -1;
    // posix_spawnp searches PATH and returns an error number rather than setting errno; any
    // nonzero value yields -1.
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    // Waiting restarts when a signal interrupts it; any other failure gives -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child killed by a signal gives -1, which no normal exit status (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when the user agrees to replace an existing file.
bool confirmOverwrite(const std::string& path)
{
    // Only exit code 0 counts as agreement; a refusal, a failure to start (-1) or any other code
    // keeps the file.
    return runAndRead(dialogProgram(), overwriteQuestionArgs(path)).exitCode == 0;
}

} // namespace

std::vector<std::string> filterArgs(const FileFilters& filters)
{
    std::vector<std::string> args;
    // For example, {"STL (*.stl)", "*.stl *.STL"} gives "--file-filter=STL (*.stl) | *.stl *.STL".
    for (const auto& f : filters) args.push_back(std::string("--file-filter=") + f.name + " | " + f.patterns);
    return args;
}

std::vector<std::string> openDialogArgs(const FileFilters& filters)
{
    std::vector<std::string> args{"--file-selection"};
    for (auto& a : filterArgs(filters)) args.push_back(std::move(a));
    return args;
}

std::vector<std::string> saveDialogArgs(const FileFilters& filters, const std::string& suggested)
{
    // --confirm-overwrite makes the dialog itself ask about the name the user typed.
    std::vector<std::string> args{"--file-selection", "--save", "--confirm-overwrite"};
    const size_t length = utf16Length(suggested);
    // An empty name or one over kMaxSuggestedName units gets no --filename, so the dialog opens
    // blank; for example, 1040 units is left out.
    if (length >= 1 && length <= kMaxSuggestedName) args.push_back("--filename=" + suggested);
    for (auto& a : filterArgs(filters)) args.push_back(std::move(a));
    return args;
}

std::vector<std::string> folderDialogArgs()
{
    return {"--file-selection", "--directory", std::string("--title=") + kFolderDialogTitle};
}

std::vector<std::string> overwriteQuestionArgs(const std::string& path)
{
    // Bilingual like the filters; no markup, so the path shows as it is.
    return {"--question", "--no-markup", "--title=Corvel Studio",
            "--text=El archivo ya existe / The file already exists:\n" + path +
                "\n\n¿Reemplazarlo? / Replace it?"};
}

size_t utf16Length(const std::string& utf8)
{
    size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;   // continuation byte
        // A lead byte 0xF0 or above begins a four-byte sequence and counts 2; bytes 0x80 to 0xBF
        // continue a sequence and count 0.
        units += c >= 0xF0 ? 2 : 1;          // four-byte sequences need a surrogate pair
    }
    return units;
}

std::string withDefaultExtension(const std::string& answer, const std::string& ext)
{
    // The test looks at the file name only; for example, "plan" with "corvel" gives "plan.corvel",
    // while "plan.txt" stays as it is.
    if (answer.empty() || ext.empty() || fs::path(answer).has_extension()) return answer;
    return answer + "." + ext;
}

std::string shellTarget(const std::string& target)
{
    if (target.rfind("https://", 0) == 0) return target;
    std::error_code ec;
    const fs::path absolute = fs::absolute(target, ec);
    // If the path cannot be made absolute, the result is "", and shellOpen then does nothing.
    return ec ? std::string() : absolute.string();
}

std::string dialogProgram() { return envOr("CVL_DIALOG", "zenity"); }
std::string openProgram() { return envOr("CVL_OPEN", "xdg-open"); }

ProcessAnswer runAndRead(const std::string& program, const std::vector<std::string>& args)
{
    ProcessAnswer answer;
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child; the dup2 onto standard output creates a new
    // descriptor without that flag. A failed pipe returns exit code -1 with no output.
    if (pipe2(fds, O_CLOEXEC) != 0) return answer;
    const pid_t pid = spawn(program, args, fds[1]);
    // The parent's write end must be closed, or read would never see end of file once the child
    // exits.
    close(fds[1]);
    bool tooLong = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Keep draining so the child never blocks on a full pipe.
        if (answer.output.size() + size_t(n) > kMaxDialogAnswer) tooLong = true;
        else answer.output.append(buffer, size_t(n));
    }
    close(fds[0]);
    // A failed spawn still drains the closed pipe first, then gives the default answer.
    if (pid < 0) return {};
    answer.exitCode = waitFor(pid);
    // An oversized answer is dropped only after the child has been reaped.
    if (tooLong) return {};
    return answer;
}

std::string dialogAnswer(const ProcessAnswer& answer)
{
    if (answer.exitCode != 0) return {};
    std::string text = answer.output;
    // Only one trailing line feed is removed; for example, "/tmp/a.stl\n" becomes "/tmp/a.stl".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string openFileDialog(GLFWwindow*, const FileFilters& filters, const std::string& defaultExt)
{
    const std::string answer = dialogAnswer(runAndRead(dialogProgram(), openDialogArgs(filters)));
    // A typed name without its extension finds the file that has it.
    const std::string withExt = withDefaultExtension(answer, defaultExt);
    std::error_code ec;
    // For example, a typed "plan" with "corvel": when "plan" is missing but "plan.corvel" exists,
    // the latter is returned; otherwise the text stays as typed.
    if (withExt != answer && !fs::exists(answer, ec) && fs::exists(withExt, ec)) return withExt;
    return answer;
}

std::string saveFileDialog(GLFWwindow*, const FileFilters& filters, const std::string& defaultExt,
                           const std::string& initialName)
{
    const std::string answer =
        dialogAnswer(runAndRead(dialogProgram(), saveDialogArgs(filters, initialName)));
    const std::string path = withDefaultExtension(answer, defaultExt);
    // The dialog asked about the typed name only; the added extension names another file.
    std::error_code ec;
    // A declined overwrite returns "", the same result as a cancelled dialog.
    if (path != answer && fs::exists(path, ec) && !confirmOverwrite(path)) return {};
    return path;
}

std::string pickFolderDialog(GLFWwindow*)
{
    return dialogAnswer(runAndRead(dialogProgram(), folderDialogArgs()));
}

void shellOpen(const std::string& target)
{
    const std::string shown = shellTarget(target);
    if (shown.empty()) return;
    // The target goes as a single argument, and an absolute path starts with "/", so the opener
    // cannot read it as an option.
    const pid_t pid = spawn(openProgram(), {shown}, -1);
    if (pid < 0) return;
    // The opener may run for as long as the page or file stays open: reap it
    // on its own thread so the interface never waits.
    std::thread([pid] { waitFor(pid); }).detach();
}

std::string executableDir()
{
    std::error_code ec;
    // /proc/self/exe is the Linux link to the running program; if it cannot be read, the result is
    // "".
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

} // namespace cvl
