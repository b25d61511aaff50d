#include <memory>

#include "app/GameApplication.h"
#include "core/Helpers.h"
#include "platform/Host.h"

int main() {
    std::unique_ptr<platform::Host> host = platform::CreateSdlHost();
    std::string title = SjisText("ラヌクモ体験版 Ver.C");
    InitFrameGlobals(title, title);
    std::unique_ptr<GameSystems> systems = CreateEngineSystems();
    int exitCode = 0;
    {
        GameApplication app(*host, *systems);
        app.Run();
        exitCode = app.ExitCode();
    }
    return exitCode;
}
