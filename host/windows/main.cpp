// korvane.exe: the Windows program.
#include "host/windows/host_main.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, wchar_t* commandLine, int showCommand)
{
    // HostMain uses none of these arguments; it asks Windows for the command line.
    return korvane::host::HostMain(instance, previous, commandLine, showCommand);
}
