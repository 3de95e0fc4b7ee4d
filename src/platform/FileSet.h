#pragma once
// Several files put in place together, all of them or none (the pages of a
// picture export).
//
// Each file is first written whole beside its target by its own
// AtomicFileWriter (opened and written by the caller). CommitFileSet then
// puts them in place one after the other; the file a target held before is
// kept aside under a name of its own until the last new file is in place,
// and only then removed. When a step fails on the way, what was done is
// taken back, the last step first: every target holds its earlier file
// again, a target that had none is removed, and no new file is left. Only
// when taking back fails too (a disk gone read-only meanwhile) are new
// files left: the result names them, and the names under which the
// earlier files are kept.
//
// The earlier file is kept aside by renaming it beside itself under a short
// name of its own ("velor-old-" and ten letters or digits, whatever the
// length of its own name), so only the moment between that rename and the
// new file's sees no file at the target. A file with other names (hard
// links), which the writer writes in place so that every name keeps
// showing it, is kept by a copy of its bytes instead, and written back in
// place when taken back. Symbolic links are followed as the writer follows
// them: the file at their end is kept and put back.
//
// A set of one file is committed by its writer alone: it is replaced whole
// or not at all by itself.

#include "platform/AtomicFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace platform {

struct FileSetResult {
    int error = 0;        // errno of the step that failed; 0 when every file is in place
    QString fileName;     // the target whose step failed
    QStringList newFiles; // after a failure: targets that hold their new file all the same
    QStringList keptFiles; // after a failure: names under which earlier files are kept
    bool ok() const { return error == 0; }
};

// Puts the files of the writers in place, in their order. Every writer has
// been opened and written without a failure; after a failure (the result
// tells) every writer is discarded.
FileSetResult CommitFileSet(const std::vector<AtomicFileWriter *> &writers);

// The steps of CommitFileSet, for tests.
enum class FileSetStep {
    KeepAside, // the earlier file of a target is moved (or copied) aside
    Place,     // the new file is put in place (AtomicFileWriter::Commit)
    TakeBack,  // the earlier file goes back to its target
    Remove,    // a new file whose target had none is removed
};
// For tests of failures that permissions cannot make for root: called with
// the target before each step of a set of several files; an errno other
// than 0 makes that step fail with it, as the system would. An empty
// function (the default) fails nothing. Set only while no set is written.
using FileSetFault = std::function<int(FileSetStep step, const QString &target)>;
void SetFileSetFaultForTests(FileSetFault fault);

} // namespace platform
