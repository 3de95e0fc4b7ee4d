#pragma once
// Makes steps of putting a file set in place fail (platform::CommitFileSet)
// for as long as the object lives: each fault names a step, the target's
// file name (without its folder) and the errno it fails with.
//
//   velortest::FileSetFaults faults({{platform::FileSetStep::Place, "r_02.bmp", EIO}});

#include "platform/FileSet.h"

#include <QFileInfo>
#include <QString>

#include <utility>
#include <vector>

namespace velortest {

class FileSetFaults {
public:
    struct Fault {
        platform::FileSetStep step;
        QString fileName;
        int error;
    };

    explicit FileSetFaults(std::vector<Fault> faults)
    {
        platform::SetFileSetFaultForTests(
            [faults = std::move(faults)](platform::FileSetStep step, const QString &target) {
                for (const Fault &f : faults)
                    if (f.step == step && QFileInfo(target).fileName() == f.fileName)
                        return f.error;
                return 0;
            });
    }
    ~FileSetFaults() { platform::SetFileSetFaultForTests({}); }
    FileSetFaults(const FileSetFaults &) = delete;
    FileSetFaults &operator=(const FileSetFaults &) = delete;
};

} // namespace velortest
