#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// A directory of this test's own under /tmp, removed with everything in it
// when the test ends. Tests run in parallel processes: a file name shared
// through one common directory would let one test read another's file.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "ardel-test")
    {
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(tmpl.data()))
            m_path = tmpl;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool Made() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace testsupport
