// The installed emulation host.
#include "emulation/emu_host.h"

#include <atomic>

namespace {

// The base class's calls all do nothing, so this host is in use while none is installed.
EmuHost gSilentHost;
std::atomic<EmuHost*> gHost{&gSilentHost};

}  // namespace

// Null maps to the silent host, so EmuCurrentHost never dereferences a null pointer.
void EmuSetHost(EmuHost* host) { gHost.store(host ? host : &gSilentHost); }

EmuHost& EmuCurrentHost() { return *gHost.load(); }
