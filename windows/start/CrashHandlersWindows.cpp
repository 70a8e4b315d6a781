// CrashHandlersWindows.cpp -- the system's side of the crash report on
// Windows: the main thread's position, the unhandled-exception filter and
// the console-control handler. None of it is traced: the console-control
// handler runs on a thread of the system's, whose calls must not move the
// main thread's call-tree ring.
#include "windows/start/CrashHandlersWindows.h"

#include <cstdlib>
#include <cstring>

#include "foundation/CrashHandlers.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FormatString.h"
#include "foundation/Language.h"
#include "foundation/Console.h"
#include "host/CrashReportHost.h"
#include "host/ProcessSignals.h"
#include "tui/screen/Clipboard.h"
#include "windows/start/StackOverflowWindows.h"
#include "windows/start/StartMessages.h"

#define NOT_TRACED __attribute__((no_instrument_function))

// Suspend, resume, read the context, query: all a report does with it.
static const DWORD kThreadAccess = THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION;
static_assert(kThreadAccess == 0x4A, "the main thread's handle has access 0x4A");
static_assert(kControlReportBytes == (sizeof(void*) == 8 ? 1681u : 1701u), "report buffer size");

static DWORD mainThreadId;
static HANDLE mainThreadHandle = INVALID_HANDLE_VALUE;
static LPTOP_LEVEL_EXCEPTION_FILTER runtimeFilter;
static char* warningText;
static char controlReport[kControlReportBytes];

// What the filter keeps of the main thread's stack for a report made after
// a stack overflow: the system's own margin is too small for the exit
// functions and the report.
static const ULONG kReportStackBytes = 0x10000;

typedef BOOL(WINAPI* StackGuaranteeCall)(PULONG);

// Windows 9x and the first XP lack the call: bound by name, so that the
// program still loads there, with the system's margin alone.
NOT_TRACED static void keepStackForReport()
{
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    if (kernel32 == nullptr)
        return;
    StackGuaranteeCall guarantee = reinterpret_cast<StackGuaranteeCall>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetThreadStackGuarantee")));
    ULONG size = kReportStackBytes;
    if (guarantee != nullptr)
        guarantee(&size);
}

NOT_TRACED void installSystemCrashHandlers()
{
    keepStackForReport();
    installStackOverflowReport();
    mainThreadId = GetCurrentThreadId();
    HANDLE process = GetCurrentProcess();
    if (!DuplicateHandle(process, GetCurrentThread(), process, &mainThreadHandle, kThreadAccess, FALSE, 0))
        mainThreadHandle = INVALID_HANDLE_VALUE;
    // The i686 runtime's start-up filter is what turns access violations
    // and divide faults into signals there: it keeps that role.
    runtimeFilter = SetUnhandledExceptionFilter(unhandledException);
    SetConsoleCtrlHandler(consoleControlHandler, TRUE);
}

NOT_TRACED uintptr_t exceptionPosition(const CONTEXT& context)
{
#ifdef _WIN64
    return (uintptr_t)context.Rip;
#else
    return (uintptr_t)context.Eip;
#endif
}

NOT_TRACED uintptr_t mainThreadPosition()
{
    if (GetCurrentThreadId() == mainThreadId || mainThreadHandle == INVALID_HANDLE_VALUE)
        return kNoThreadPosition;
    if (SuspendThread(mainThreadHandle) == (DWORD)-1)
        return kNoThreadPosition;
    CONTEXT context;
    memset(&context, 0, sizeof(context));
    context.ContextFlags = CONTEXT_CONTROL;
    uintptr_t position = GetThreadContext(mainThreadHandle, &context) ? exceptionPosition(context)
                                                                      : kNoThreadPosition;
    ResumeThread(mainThreadHandle);
    return position;
}

NOT_TRACED bool interruptShowsCallTree()
{
    return true;
}

NOT_TRACED LONG WINAPI exitAfterException(EXCEPTION_POINTERS*)
{
    endProcessAtOnce(255);
}

NOT_TRACED LONG WINAPI unhandledException(EXCEPTION_POINTERS* exception)
{
    if (runtimeFilter != nullptr) {
        LONG answer = runtimeFilter(exception);
        if (answer != EXCEPTION_CONTINUE_SEARCH)
            return answer;
    }
    const EXCEPTION_RECORD* record = exception != nullptr ? exception->ExceptionRecord : nullptr;
    uintptr_t extra = kNoThreadPosition;
    const CONTEXT* context = exception != nullptr ? exception->ContextRecord : nullptr;
    if (context != nullptr && (context->ContextFlags & CONTEXT_CONTROL) == CONTEXT_CONTROL)
        extra = exceptionPosition(*context);
    reportUnhandledException(record != nullptr ? record->ExceptionCode : 0u,
                             record != nullptr ? record->ExceptionAddress : nullptr, extra);
    return EXCEPTION_EXECUTE_HANDLER;
}

NOT_TRACED void reportUnhandledException(DWORD code, const void* address, uintptr_t extra)
{
    SetUnhandledExceptionFilter(exitAfterException);
    recordCallTreeOnce();
    runExitFunctions();
    printConsole("@unhandledException: " CALL_TREE_ADDRESS ": exception 0x%08x at " CALL_TREE_ADDRESS "\n",
                 (CallTreeAddress)(uintptr_t)&unhandledException, (unsigned)code,
                 (CallTreeAddress)(uintptr_t)address);
    formatCallTree(extra, nullptr, 0);
}

// The table's French texts are in the DOS code page once the language says
// so; the box shows the Windows character set.
NOT_TRACED static bool frenchInDosCodePage()
{
    if (languageIndex != 1)
        return false;
    for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next)
        if (table->pairs == startMessages)
            return table->codePageState == kLanguageFrenchDos;
    return false;
}

// The copy is converted, never the table the main thread may be reading.
NOT_TRACED static void makeWarningText()
{
    char* copy = strdup(messageText(msgControlEventWarning));
    if (copy != nullptr && frenchInDosCodePage())
        convertCodePage(kToIsoCodePage, copy);
    warningText = copy;
}

// Task-modal, brought to the foreground, a warning icon and one Ok button.
static const UINT kWarningBoxType = MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TASKMODAL;
static_assert(kWarningBoxType == 0x12030, "the warning box's type");

NOT_TRACED static void showControlEventWarning()
{
    MessageBoxA(nullptr, warningText != nullptr ? warningText : "", "!!!!! Warning !!!!!", kWarningBoxType);
}

NOT_TRACED static DWORD WINAPI controlEventWarningThread(void*)
{
    showControlEventWarning();
    return 0;
}

NOT_TRACED BOOL reportConsoleControlEvent(DWORD event)
{
    size_t used = formatString(controlReport, sizeof(controlReport),
                               "@consoleControlHandler: " CALL_TREE_ADDRESS ": control event: %u\r\n",
                               (CallTreeAddress)(uintptr_t)&consoleControlHandler, (unsigned)event);
    if (used >= sizeof(controlReport))
        used = sizeof(controlReport) - 1;
    size_t body = formatCallTree(mainThreadPosition(), controlReport + used, sizeof(controlReport) - used);
    if (body == 0)
        formatString(controlReport + used, sizeof(controlReport) - used, "%s",
                     messageText(msgStateNotRetrievable));
    setClipboard(controlReport);
    HANDLE thread = CreateThread(nullptr, 0, controlEventWarningThread, nullptr, 0, nullptr);
    if (thread == nullptr)
        showControlEventWarning();
    else
        CloseHandle(thread);
    return TRUE;
}

NOT_TRACED BOOL WINAPI consoleControlHandler(DWORD event)
{
    recordCallTreeOnce();
    if (warningText == nullptr)
        makeWarningText();
    if (!isSignalReportWanted())
        return FALSE;
    return reportConsoleControlEvent(event);
}

NOT_TRACED const char* consoleControlReport()
{
    return controlReport;
}
