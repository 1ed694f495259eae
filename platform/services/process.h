// Another program run as a child process that the caller watches: its standard output
// and standard error reach the caller through pipes, and it can be asked to stop.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // Block until the child writes to the stream; false once it has closed it.
    virtual bool ReadOutput(std::string& bytes) = 0;
    virtual bool ReadErrors(std::string& bytes) = 0;
    // Asks the child to stop: it ends what it is doing cleanly and exits soon.
    virtual void RequestStop() = 0;
    // Ends the child at once.
    virtual void Kill() = 0;
    // Waits until the child has ended: its exit status, or 128 plus the number of the
    // signal that ended it.
    virtual int Wait() = 0;
};

// Starts `program` with `arguments` (the first is the name it is given). The child
// sees no other handle of its parent, and is asked to stop when its parent ends. Null when it could
// not be started; `problem` then says why.
std::unique_ptr<ChildProcess> StartChildProcess(const std::wstring& program,
                                                const std::vector<std::wstring>& arguments,
                                                std::string& problem);

// In a child started so: lets its parent's request to stop reach it as SIGTERM.
void ReceiveStopRequests();

// The running program's own file, to start it again as a child.
std::wstring OwnProgramPath();

// The program `name` in the running program's folder, as the system names programs
// (`name.exe` on Windows): a tool that comes with it.
std::wstring SiblingProgramPath(const std::wstring& name);
