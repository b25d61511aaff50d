#include <memory>

#include "app/Engine.h"
#include "app/GameApplication.h"
#include "core/Helpers.h"
#include "core/Paths.h"
#include "platform/Host.h"

int main() {
    Engine engine;
    // Every file the game reads or writes is named from the program folder; without one
    // nothing can be found, so stop before anything starts (the reason is already on stderr).
    if (ProgramFolder().empty()) return 1;
    std::unique_ptr<platform::Host> host = platform::CreateSdlHost();
    std::string title = SjisText("ラヌクモ体験版 Ver.C");
    InitFrameGlobals(title, title);
    int exitCode = 0;
    {
        GameApplication app(*host, engine);
        app.Run();
        exitCode = app.ExitCode();
    }
    return exitCode;
}
