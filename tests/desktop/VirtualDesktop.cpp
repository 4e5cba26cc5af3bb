/*
 * Starts a virtual X server (Xvfb) and an openbox window manager as child processes, and stops
 * them again. Start makes a scratch folder under /tmp, spawns Xvfb with -displayfd pointing at a
 * pipe and reads the display number from the other end. It then spawns openbox on that display and
 * waits until openbox's start-up command creates a marker file in the scratch folder. Every
 * failure path calls Stop, which ends the window manager, then the server, and removes the scratch
 * folder. A pid is set to -1 once its child is reaped, so Stop and the destructor can both run
 * without harm.
 */
#include "tests/desktop/VirtualDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

// Declared here so Spawn can copy the parent's whole environment after the extra entries.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bounds both waits in Start: the one for the display number and the one for openbox's marker
// file.
constexpr auto kStartTimeout = std::chrono::seconds(20);
// MissingProgram checks these in this order, so Xvfb is reported before openbox when both are
// absent.
constexpr std::array kPrograms = {"Xvfb", "openbox"};

// Splits PATH at each colon and asks access() whether folder/program is executable;
// "/usr/bin::/bin" checks two folders because empty segments are skipped, and an unset PATH gives
// false.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        // The last segment has no colon, so npos empties rest and ends the loop after it.
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Starts argv[0] (found on PATH) with the given extra environment entries;
// -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
            const posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The extra entries are placed ahead of the inherited ones; envp below points into these
    // strings, so they must live until posix_spawnp returns.
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]; a nonzero result gives -1, which Exited and
    // Terminate treat as a child already gone.
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// Whether the child has ended; an ended child is reaped and forgotten.
bool Exited(pid_t& pid) {
    if (pid <= 0) {
        return true;
    }
    // With WNOHANG the call returns 0 while the child runs; any result other than the pid,
    // including an error, counts as still running.
    if (waitpid(pid, nullptr, WNOHANG) != pid) {
        return false;
    }
    // Clearing the pid means a reaped child is never waited for or signalled again.
    pid = -1;
    return true;
}

// Sends SIGTERM, then polls every 10 ms for up to 5 s; a child still alive then gets SIGKILL and a
// blocking waitpid. The pid is always -1 on return.
void Terminate(pid_t& pid) {
    if (Exited(pid)) {
        return;
    }
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!Exited(pid)) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Reads the display number Xvfb writes once it accepts connections.
std::string ReadDisplayNumber(int fd, pid_t& server) {
    // Reads one byte at a time until a newline, so "1\n" gives "1". Each poll waits 100 ms, which
    // lets the loop see the deadline or Xvfb exiting. End of file, a read error, a timeout or an
    // exit all give an empty string, and Start treats that as failure.
    std::string number;
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline && !Exited(server)) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
    return {};
}

}  // namespace

// Returns the first name in kPrograms that OnPath cannot find.
std::string VirtualDesktop::MissingProgram() {
    for (const char* program : kPrograms) {
        if (!OnPath(program)) {
            return program;
        }
    }
    return {};
}

bool VirtualDesktop::Start(std::string& whyNot) {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array, not a
    // literal pointer.
    char folder[] = "/tmp/tr4-desktop-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        whyNot = "no scratch folder";
        return false;
    }
    // Set before any later failure so every Stop call below removes the folder.
    scratch = folder;

    int displayPipe[2];
    if (pipe(displayPipe) != 0) {
        whyNot = "no pipe";
        Stop();
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child drops the read end. Xvfb's stderr goes to xvfb.log in the scratch folder.
    posix_spawn_file_actions_addclose(&actions, displayPipe[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (scratch / "xvfb.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    server = Spawn({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "1280x800x24",
                    "-nolisten", "tcp"},
                   {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end, so the read end reports end of file when Xvfb's
    // copy closes instead of blocking until the timeout.
    close(displayPipe[1]);
    const std::string number = server > 0 ? ReadDisplayNumber(displayPipe[0], server) : "";
    close(displayPipe[0]);
    if (number.empty()) {
        whyNot = "Xvfb did not start";
        Stop();
        return false;
    }
    // A number such as "99" becomes ":99".
    display = ":" + number;

    // openbox runs its start-up command once it manages the screen.
    const fs::path ready = scratch / "wm-ready";
    // openbox's stdout goes to openbox.log, and stderr is duplicated onto the same file.
    posix_spawn_file_actions_t wmActions;
    posix_spawn_file_actions_init(&wmActions);
    posix_spawn_file_actions_addopen(&wmActions, STDOUT_FILENO, (scratch / "openbox.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&wmActions, STDOUT_FILENO, STDERR_FILENO);
    // HOME is set to the scratch folder, so anything openbox writes under HOME is removed by Stop.
    windowManager = Spawn({"openbox", "--sm-disable", "--startup", "touch " + ready.string()},
                          {"DISPLAY=" + display, "HOME=" + scratch.string()}, &wmActions);
    posix_spawn_file_actions_destroy(&wmActions);
    const auto deadline = Clock::now() + kStartTimeout;
    // Polls every 20 ms and gives up early if openbox exits.
    while (!fs::exists(ready) && Clock::now() < deadline && !Exited(windowManager)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Tests the marker itself rather than why the loop ended, so a marker that appears right at
    // the deadline still counts.
    if (!fs::exists(ready)) {
        whyNot = "openbox did not start on " + display;
        Stop();
        return false;
    }
    return true;
}

// The window manager is stopped before the server it is connected to. The display string is left
// as it was.
void VirtualDesktop::Stop() {
    Terminate(windowManager);
    Terminate(server);
    if (!scratch.empty()) {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
        scratch.clear();
    }
}

VirtualDesktop::~VirtualDesktop() {
    Stop();
}
