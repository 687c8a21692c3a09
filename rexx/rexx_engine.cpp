// The interpreter binding: registration around each run, the SAA callbacks
// turned into calls of the program's functions and hooks, the halt.
#include "rexx/rexx_engine.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#define INCL_RXSHV
#define INCL_RXFUNC
#define INCL_RXSUBCOM
#define INCL_RXSYSEXIT
#define INCL_RXARI
#include <rexxsaa.h>

namespace {

// The run in progress (one at a time; scripts run on the command thread).
const std::vector<RexxFunctionEntry>* gFunctions = nullptr;
const RexxScriptHooks* gHooks = nullptr;
// The thread running a script, while it runs.  The interpreter stops a
// script at its next clause when that thread receives SIGINT; the thread lets
// SIGINT in only during the run (the program keeps signals blocked
// elsewhere), and the mutex keeps a late halt from reaching the next script.
std::mutex gHaltMutex;
bool gRunning = false;
pthread_t gRunningThread;

constexpr const char* kExitName = "KR_SIO_EXIT";

// Hands a text back to the interpreter in the buffer it offered, or in one
// it frees itself when the text does not fit.
void ReturnText(PRXSTRING target, const std::string& text) {
  if (text.size() >= RXAUTOBUFLEN || target->strptr == nullptr) {
    target->strptr = static_cast<char*>(RexxAllocateMemory(text.size() + 1));
    if (!target->strptr) {
      target->strlength = 0;
      return;
    }
  }
  std::memcpy(target->strptr, text.data(), text.size());
  target->strptr[text.size()] = '\0';
  target->strlength = text.size();
}

std::string Text(const RXSTRING& s) { return s.strptr ? std::string(s.strptr, s.strlength) : std::string(); }

APIRET APIENTRY CallFunction(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (!gFunctions) return 1;
  for (const RexxFunctionEntry& f : *gFunctions) {
    if (strcasecmp(f.name.c_str(), name) != 0) continue;
    std::vector<std::string> args;
    for (ULONG i = 0; i < argc; ++i) args.push_back(Text(argv[i]));
    std::string text;
    if (!f.body(args, &text)) return 1;
    ReturnText(result, text);
    return 0;
  }
  return 1;
}

APIRET APIENTRY RunCommand(PRXSTRING command, PUSHORT flags, PRXSTRING retc) {
  int code = gHooks && gHooks->command ? gHooks->command(Text(*command)) : -1;
  *flags = RXSUBCOM_OK;
  ReturnText(retc, std::to_string(code));
  return 0;
}

LONG APIENTRY ScreenExit(LONG function, LONG subfunction, PEXIT parameters) {
  if (function != RXSIO || !gHooks) return RXEXIT_NOT_HANDLED;
  switch (subfunction) {
    case RXSIOSAY:
      if (!gHooks->say) return RXEXIT_NOT_HANDLED;
      gHooks->say(Text(reinterpret_cast<RXSIOSAY_PARM*>(parameters)->rxsio_string));
      return RXEXIT_HANDLED;
    case RXSIOTRC:
      if (!gHooks->say) return RXEXIT_NOT_HANDLED;
      gHooks->say(Text(reinterpret_cast<RXSIOTRC_PARM*>(parameters)->rxsio_string));
      return RXEXIT_HANDLED;
    case RXSIOTRD:
    case RXSIODTR: {
      if (!gHooks->readLine) return RXEXIT_NOT_HANDLED;
      std::string line = gHooks->readLine();
      PRXSTRING target = subfunction == RXSIOTRD ? &reinterpret_cast<RXSIOTRD_PARM*>(parameters)->rxsiotrd_retc
                                                 : &reinterpret_cast<RXSIODTR_PARM*>(parameters)->rxsiodtr_retc;
      ReturnText(target, line);
      return RXEXIT_HANDLED;
    }
    default:
      return RXEXIT_NOT_HANDLED;
  }
}

}  // namespace

void RexxSetUp() {
  const char* own = "NOEXT_COMMANDS_AS_FUNCS";
  const char* before = std::getenv("REGINA_OPTIONS");
  std::string options = before && *before ? std::string(before) + " " + own : std::string(own);
  setenv("REGINA_OPTIONS", options.c_str(), 1);
}

RexxRunResult RexxRunScript(const std::string& path, const std::string& argument,
                            const std::vector<RexxFunctionEntry>& functions, const std::string& environment,
                            const RexxScriptHooks& hooks) {
  gFunctions = &functions;
  gHooks = &hooks;
  RexxRegisterSubcomExe(environment.c_str(), RunCommand, nullptr);
  for (const RexxFunctionEntry& f : functions) RexxRegisterFunctionExe(f.name.c_str(), CallFunction);
  RexxRegisterExitExe(kExitName, ScreenExit, nullptr);

  RXSYSEXIT exits[2];
  exits[0].sysexit_name = const_cast<char*>(kExitName);
  exits[0].sysexit_code = RXSIO;
  exits[1].sysexit_name = nullptr;
  exits[1].sysexit_code = RXENDLST;

  std::string arg = argument;
  RXSTRING argv;
  MAKERXSTRING(argv, arg.data(), arg.size());
  RXSTRING result;
  MAKERXSTRING(result, nullptr, 0);
  SHORT returnCode = 0;
  sigset_t haltSignal, before;
  sigemptyset(&haltSignal);
  sigaddset(&haltSignal, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &haltSignal, &before);
  {
    std::lock_guard<std::mutex> lock(gHaltMutex);
    gRunning = true;
    gRunningThread = pthread_self();
  }
  RexxRunResult run;
  run.startCode = static_cast<int>(RexxStart(1, &argv, path.c_str(), nullptr, environment.c_str(), RXCOMMAND,
                                             exits, &returnCode, &result));
  {
    std::lock_guard<std::mutex> lock(gHaltMutex);
    gRunning = false;
  }
  // A halt sent as the script ended is taken here, not by the next script.
  pthread_sigmask(SIG_BLOCK, &haltSignal, nullptr);
  const timespec none{0, 0};
  while (sigtimedwait(&haltSignal, nullptr, &none) == SIGINT) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  run.returnCode = returnCode;
  if (result.strptr) {
    run.result.assign(result.strptr, result.strlength);
    RexxFreeMemory(result.strptr);
  }

  for (const RexxFunctionEntry& f : functions) RexxDeregisterFunction(f.name.c_str());
  RexxDeregisterSubcom(environment.c_str(), nullptr);
  gFunctions = nullptr;
  gHooks = nullptr;
  return run;
}

void RexxRequestHalt() {
  std::lock_guard<std::mutex> lock(gHaltMutex);
  if (gRunning) pthread_kill(gRunningThread, SIGINT);
}
