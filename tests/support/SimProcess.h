#pragma once
// The simulator program as a user runs it, on a new pseudo-terminal whose
// path it prints first; ended (SIGTERM) and waited for when the test is done.
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class SimProcess {
public:
    explicit SimProcess(const std::string& options = "")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execl("/bin/sh", "sh", "-c", (std::string("exec ") + DRIVE_SIM_PATH + " " + options).c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        m_out = fdopen(fds[0], "r");
        char line[512] = {};
        if (m_out && fgets(line, sizeof line, m_out)) {
            m_path = line;
            while (!m_path.empty() && (m_path.back() == '\n' || m_path.back() == '\r'))
                m_path.pop_back();
        }
    }
    ~SimProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status;
            waitpid(m_pid, &status, 0);
        }
        if (m_out)
            fclose(m_out);
    }
    const std::string& Path() const { return m_path; }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    std::string m_path;
};
