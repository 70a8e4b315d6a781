// The line runner: labels and goto, functions, script calls, end states,
// the error policy, tracing and the abort question.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExploreTestSetup.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

// Drives the script interpreter through typed lines and through scripts placed on the host driver
// (read by scall) or on the explored driver (read by ecall), then checks shown text, errors and
// fields of the shared ScriptContext such as endState, onErrorMode, pendingLabel and printMode.
// Errors raised inside a script are prefixed with its path and a line number, while typed lines
// carry no place. The context keeps its state from one typed batch to the next within a test, so
// tests that change endState or onErrorMode set them back by hand before going on. One plain test
// builds its own host driver, user interface and context to check that scall leaves both current
// directories where they were.
class Interpreter : public ExploreScript
{
protected:
    // A script on the host, reached by scall.
    void hostScript(const std::string& path, const std::string& text) { host->addFile(path, text); }
};

TEST_F(Interpreter, GotoLoopsBackOverASecondLabel)
{
    // N counts passes: after each increment the if jumps back to :top while N is below 3, passing
    // :inner again without a redefinition error. N goes 1, 2, 3, and at 3 the loop falls through
    // to echo done 3.
    EXPECT_TRUE(type({ "set N=0", ":top", "set N<expr %N% + 1", ":inner",
                       "if %N% < 3 goto top", "echo done %N%" }));
    EXPECT_EQ(shown(), std::vector<std::string>{ "done 3" });
    EXPECT_TRUE(errors().empty()) << errors()[0];
}

TEST_F(Interpreter, ForwardGotoSkipsLinesUntilItsLabel)
{
    // The label is not yet known, so it stays pending and echo skipped is passed over; the pending
    // label survives into the next typed batch.
    type({ "goto later", "echo skipped" });
    ASSERT_NE(context->pendingLabel, nullptr);
    EXPECT_STREQ(context->pendingLabel, "later");
    // Reaching :later clears the pending label and runs the lines that follow.
    type({ ":later", "echo reached" });
    EXPECT_EQ(context->pendingLabel, nullptr);
    EXPECT_EQ(shown(), std::vector<std::string>{ "reached" });
    ui.clearCalls();
    // The label is remembered once it has been reached, so defining it again fails.
    EXPECT_FALSE(type({ ":later" }));
    EXPECT_EQ(errors(), std::vector<std::string>{ "Label \"later\" is already defined." });
    ui.clearCalls();
    // A goto with no name and a bare colon give the same empty-name error.
    EXPECT_FALSE(type({ "goto" }));
    EXPECT_FALSE(type({ ":" }));
    EXPECT_EQ(errors(), (std::vector<std::string>{ "Label name cannot be empty.",
                                                    "Label name cannot be empty." }));
}

TEST_F(Interpreter, OnErrorGotoJumpsOnceThenContinues)
{
    // bogus1 jumps to handler, skipping echo skipped, but bogus2 no longer jumps and echo after
    // still runs: taking the goto sets onErrorMode back to running, as checked below.
    type({ "onerror goto handler", "bogus1", "echo skipped", ":handler", "echo handled",
           "bogus2", "echo after" });
    EXPECT_EQ(shown(), (std::vector<std::string>{ "handled", "after" }));
    EXPECT_EQ(errors().size(), 2u);
    EXPECT_EQ(context->onErrorMode, (uint32_t)ScriptContext::kRunning);
}

TEST_F(Interpreter, OnErrorPolicies)
{
    // Each script sets its own policy and then fails on bogus, so the echo after it must never
    // run.
    hostScript("/stop.txt", "onerror end\nbogus\necho not reached\n");
    hostScript("/quit.txt", "onerror exit\nbogus\necho not reached\n");
    // With end only the called script stops: the caller's endState stays running.
    EXPECT_FALSE(type({ "scall /stop.txt" }));
    EXPECT_EQ(context->endState, (uint32_t)ScriptContext::kRunning);
    EXPECT_EQ(context->onErrorMode, (uint32_t)ScriptContext::kRunning);   // not seen by the caller
    // With exit the script's failure reaches the caller as an exit state, ending everything.
    type({ "scall /quit.txt" });
    EXPECT_EQ(context->endState, (uint32_t)ScriptContext::kExit);
    EXPECT_TRUE(shown().empty());
    ui.clearCalls();
    // Reset so the following lines start from a running state.
    context->endState = ScriptContext::kRunning;
    EXPECT_FALSE(type({ "onerror sometimes" }));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Value \"sometimes\" is not allowed for option onerror\n"
                            "(continue|end|return|exit|goto )." });
    ui.clearCalls();
    EXPECT_FALSE(type({ "onerror goto" }));
    EXPECT_EQ(errors(), std::vector<std::string>{ "Label name cannot be empty." });
}

TEST_F(Interpreter, EndAndReturnInFunctions)
{
    // f leaves by return, so the script goes on to echo after f; end inside g stops the whole
    // script, so echo after g never runs, while the typed echo top still does.
    hostScript("/calls.txt",
               "func f\necho in f\nreturn\necho not reached\nendfunc\n"
               "func g\necho in g\nend\necho not reached\nendfunc\n"
               "fcall f\necho after f\nfcall g\necho after g\n");
    EXPECT_TRUE(type({ "scall /calls.txt", "echo top" }));
    EXPECT_EQ(shown(), (std::vector<std::string>{ "in f", "after f", "in g", "top" }));
    EXPECT_TRUE(errors().empty());
    // A script's functions are gone once it returns.
    ui.clearCalls();
    EXPECT_FALSE(type({ "fcall f" }));
    EXPECT_EQ(errors(), std::vector<std::string>{ "Function \"f\" is not defined." });
    // return with a status fails the call.
    ui.clearCalls();
    // A nonzero return status makes fcall h fail; the next batch calls h again, with an argument,
    // to check that if error sees that failure.
    EXPECT_FALSE(type({ "func h", "return 1", "endfunc", "fcall h" }));
    EXPECT_TRUE(type({ "fcall h x", "if error echo h failed" }));
    EXPECT_EQ(shown(), std::vector<std::string>{ "h failed" });
}

TEST_F(Interpreter, FunctionDefinitionErrors)
{
    // func needs exactly one name: none and two are both refused.
    EXPECT_FALSE(type({ "func" }));
    EXPECT_FALSE(type({ "func a b" }));
    // Once endfunc closes f, no definition is open.
    type({ "func f", "endfunc" });
    EXPECT_EQ(context->definedFunction(), nullptr);
    // f is still defined at top level, so a second definition fails.
    EXPECT_FALSE(type({ "func f" }));
    EXPECT_FALSE(type({ "fcall" }));
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "\"func\" command shall be followed by name of function to define.",
                            "\"func\" command shall be followed by name of function to define.",
                            "Function \"f\" is already defined.",
                            "\"fcall\" command shall be followed by name of function to call and its\n"
                            "parameters." }));
    // While a definition is open, lines go to its body.
    type({ "func g" });
    EXPECT_STREQ(context->definedFunction(), "g");
    // The echo is stored in g's body rather than run, so later appears only when fcall g runs it.
    type({ "echo later", "endfunc", "fcall g" });
    EXPECT_EQ(shown(), std::vector<std::string>{ "later" });
}

TEST_F(Interpreter, PendingLabelAtTheEndOfAScriptIsReportedWithItsPlace)
{
    // pending.txt ends while waiting for a label, open.txt ends inside an unclosed function.
    hostScript("/pending.txt", "echo start\ngoto nowhere\necho skipped\n");
    hostScript("/open.txt", "func f\necho body\n");
    EXPECT_FALSE(type({ "scall /pending.txt" }));
    // The failed scall is the last result, so if error sees it.
    EXPECT_TRUE(type({ "if error echo failed" }));
    EXPECT_EQ(shown(), (std::vector<std::string>{ "start", "failed" }));
    // The reported line is past the script's text: 5 after three lines here, 4 after two for
    // open.txt.
    EXPECT_EQ(errors(), std::vector<std::string>{ "/pending.txt:5:Label \"nowhere\" has not been found." });
    ui.clearCalls();
    EXPECT_FALSE(type({ "scall /open.txt" }));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "/open.txt:4:\"endfunc\" command has not been found for function \"f\"." });
    // Errors of typed lines carry no place.
    ui.clearCalls();
    type({ "bogus" });
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "\"bogus\" command is not known. Enter \"help\" to get list of commands." });
}

// An error goto whose label is not in the called script: the caller, with
// the same inherited policy, applies it to the failed call.
TEST_F(Interpreter, InheritedErrorGotoIsTakenByTheCaller)
{
    hostScript("/fails.txt", "bogus\necho not reached\n");
    // The label caught is in the caller, so both echo not reached in the script and echo skipped
    // stay silent.
    type({ "onerror goto caught", "scall /fails.txt", "echo skipped", ":caught", "echo caught" });
    EXPECT_EQ(shown(), std::vector<std::string>{ "caught" });
    // Only the failing command's own message: the label is not reported.
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "/fails.txt:1:\"bogus\" command is not known. Enter \"help\" to get list of commands." });
}

TEST_F(Interpreter, PrintcmdTracesReadAndExecutedLines)
{
    // printcmd both traces each line twice before running it: with + as read and with ++ once its
    // variables are replaced, each after the script path and line number.
    hostScript("/trace.txt", "printcmd both\necho %V%\n");
    type({ "set V=value", "scall /trace.txt" });
    std::vector<std::string> texts = shown();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "+/trace.txt:2>echo %V%");
    EXPECT_EQ(texts[1], "++/trace.txt:2>echo value");
    EXPECT_EQ(texts[2], "value");
    ui.clearCalls();
    type({ "printcmd exec", "echo hi", "printcmd none", "echo plain" });
    EXPECT_EQ(shown(), (std::vector<std::string>{ "++-:4>echo hi", "hi", "++-:5>printcmd none", "plain" }));
    ui.clearCalls();
    // The unknown mode is refused, and printMode stays at none from the previous batch.
    EXPECT_FALSE(type({ "printcmd all" }));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Value \"all\" is not allowed for option printcmd\n(none|read|exec|both)." });
    EXPECT_EQ(context->printMode, (uint32_t)ScriptContext::kPrintNone);
}

TEST_F(Interpreter, ScriptArgumentsAndShift)
{
    hostScript("/args.txt", "echo %0% %#% [%@%]\nshift 2\necho %#%|%1%|[%@%]\n"
                            "if defined 2 echo two left\nshift 9\necho %#% [%@%]\nshift x\n");
    EXPECT_FALSE(type({ "scall /args.txt a bb c" }));
    EXPECT_EQ(shown(), (std::vector<std::string>{ "/args.txt 3 [a bb c]", "1|c|[c]", "0 []" }));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "/args.txt:7:\"shift\" shall be followed by the number of arguments to shift." });
    // The top level has no arguments.
    ui.clearCalls();
    EXPECT_FALSE(type({ "shift" }));
    EXPECT_EQ(errors(), std::vector<std::string>{ "An argument cannot be updated during \"shift\"." });
    ui.clearCalls();
    // # is not defined at top level, so nothing is echoed.
    type({ "if defined # echo wrong" });
    EXPECT_TRUE(shown().empty());
}

TEST_F(Interpreter, LocalVariablesComeBackWhenTheFunctionReturns)
{
    // local saves X and Y inside f; after fcall, X is back to outer, Y and argument 1 are gone,
    // and Z, set without local, keeps its value.
    type({ "set X=outer", "func f", "local X Y", "set X=inner", "set Y=made", "set Z=kept",
           "echo %X% %1%", "endfunc", "fcall f arg", "echo %X%", "if defined Y echo leaked",
           "if defined 1 echo leaked", "echo %Z%" });
    EXPECT_EQ(shown(), (std::vector<std::string>{ "inner arg", "outer", "kept" }));
    EXPECT_FALSE(type({ "local" }));
}

TEST_F(Interpreter, ExitCommandsSetTheirStateAndJudgeTheirStatus)
{
    // A status of 0 or none succeeds; statuses such as 1, -3 and abc fail the line but still set
    // the end state, and quit acts as exit.
    static const struct { const char* line; bool ok; uint32_t state; } cases[] = {
        { "exit", true, ScriptContext::kExit },
        { "exit 0", true, ScriptContext::kExit },
        { "quit 1", false, ScriptContext::kExit },
        { "exit abc", false, ScriptContext::kExit },
        { "end", true, ScriptContext::kEnd },
        { "end -3", false, ScriptContext::kEnd },
        { "return 0", true, ScriptContext::kReturn },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        context->endState = ScriptContext::kRunning;
        EXPECT_EQ(type({ c.line }), c.ok);
        EXPECT_EQ(context->endState, c.state);
    }
    // Failing statuses show only in the result, never as a message.
    EXPECT_TRUE(errors().empty());
}

TEST_F(Interpreter, MissingBinaryAndOversizedScriptsAreRefused)
{
    // The bell character counts as binary content; the 1 MiB files, one on each driver, are
    // refused as too large by scall and ecall alike.
    hostScript("/bell.txt", "echo \a\n");
    hostScript("/big.txt", std::string(0x100000, 'x'));
    explored->addFile("/big.txt", std::string(0x100000, 'x'));
    EXPECT_FALSE(type({ "scall /missing.txt" }));
    EXPECT_FALSE(type({ "scall /bell.txt" }));
    EXPECT_FALSE(type({ "scall /big.txt" }));
    EXPECT_FALSE(type({ "scall" }));
    EXPECT_FALSE(type({ "ecall /big.txt" }));
    std::vector<std::string> texts = errors();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].rfind("Error opening/creating file /missing.txt:", 0), 0u) << texts[0];
    // The file that could not be read is named.
    EXPECT_EQ(texts[1], "Error on reading file\n/bell.txt:\nfile has binary content.");
    EXPECT_EQ(texts[2], "Error on reading file\n/big.txt:\nfile too large.");
    // ecall's refusal of the explored copy reads exactly like scall's refusal of the host copy.
    EXPECT_EQ(texts[4], texts[2]);
    EXPECT_EQ(texts[3], "\"ecall\" and \"scall\" shall be followed by name of script to execute.");
    EXPECT_TRUE(shown().empty());
}

// Calls that never end stop at the depth limit with one error, whatever
// mixes functions, ecall and scall; the error is the failing call's, and
// the error policy decides what follows.
TEST_F(Interpreter, RunawayCallsStopAtTheDepthLimit)
{
    const std::string tooDeep = "Too many nested calls of functions and scripts (" +
                                std::to_string(kCallDepthLimit) + " at most).";
    // self.txt calls itself by scall on the host and by ecall on the explored driver; ping.txt
    // defines pong, which scalls ping.txt again, so script and function alternate.
    hostScript("/self.txt", "scall /self.txt\n");
    explored->addFile("/self.txt", "ecall /self.txt\n");
    hostScript("/ping.txt", "func pong\nscall /ping.txt\nendfunc\nfcall pong\n");
    // where is the full expected prefix of the depth error for script cases; it is empty for
    // recursion through typed functions, where only the ending of the text is checked.
    static const struct { const char* name; std::vector<std::string> lines; const char* where; } cases[] = {
        { "function calls itself", { "func f", "fcall f", "endfunc", "fcall f" }, "" },
        { "functions call each other",
          { "func a", "fcall b", "endfunc", "func b", "fcall a", "endfunc", "fcall a" }, "" },
        { "through a capture", { "func c", "set X<fcall c", "endfunc", "fcall c" }, "" },
        { "through if", { "func i", "if 1 fcall i", "endfunc", "fcall i" }, "" },
        { "scall of itself", { "scall /self.txt" }, "/self.txt:1:" },
        { "ecall of itself", { "ecall /self.txt" }, "/self.txt:1:" },
        { "script and function in turn", { "scall /ping.txt" }, "/ping.txt:2:" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearCalls();
        EXPECT_FALSE(type(c.lines));
        std::vector<std::string> texts = errors();
        // One error however deep the calls went: the calls that unwind do not repeat it.
        ASSERT_EQ(texts.size(), 1u);
        // A script's error carries its place; a function's, its caller's.
        const std::string& text = texts[0];
        ASSERT_GE(text.size(), tooDeep.size());
        EXPECT_EQ(text.substr(text.size() - tooDeep.size()), tooDeep);
        if (*c.where != '\0') {
            EXPECT_EQ(text, c.where + tooDeep);
        }
        // Under the default policy the session is still running after the refusal.
        EXPECT_EQ(context->endState, (uint32_t)ScriptContext::kRunning);
    }

    // The policy applies to the call refused: exit ends everything.
    ui.clearCalls();
    // With onerror exit the refused call ends everything, so echo never runs at no level.
    type({ "onerror exit", "func e", "fcall e", "echo never", "endfunc", "fcall e" });
    EXPECT_EQ(context->endState, (uint32_t)ScriptContext::kExit);
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_TRUE(shown().empty());
    // Both fields are set back so the context is left running.
    context->endState = ScriptContext::kRunning;
    context->onErrorMode = ScriptContext::kRunning;
}

TEST_F(Interpreter, CallsNestUpToTheDepthLimit)
{
    const std::string limit = std::to_string(kCallDepthLimit);
    // f adds one to N per call and calls itself while N is below D, so fcall f nests exactly D
    // calls deep.
    std::vector<std::string> lines = { "set N=0", "func f", "set N<expr %N% + 1",
                                       "if %N% < %D% fcall f", "endfunc" };
    EXPECT_TRUE(type(lines));
    // With D at the limit, N reaches the limit with no error, so the limit counts the outermost
    // call.
    EXPECT_TRUE(type({ "set D=" + limit, "fcall f", "echo %N%" }));
    EXPECT_EQ(shown(), std::vector<std::string>{ limit });
    EXPECT_TRUE(errors().empty());
    ui.clearCalls();
    // One call more than the limit is refused with a single error.
    EXPECT_FALSE(type({ "set N=0", "set D=" + std::to_string(kCallDepthLimit + 1), "fcall f" }));
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(Interpreter, EcallReadsTheExploredDriver)
{
    explored->addFile("/in/s.txt", "echo from image %1%\n");
    // ecall reads from the explored driver and passes x as %1%.
    EXPECT_TRUE(type({ "ecall /in/s.txt x" }));
    EXPECT_EQ(shown(), std::vector<std::string>{ "from image x" });
}

TEST_F(Interpreter, EscapeBetweenLinesAsksAndAborts)
{
    // The script loops forever, so only the escape question can stop it.
    hostScript("/loop.txt", ":l\ngoto l\n");
    // Each queued escape is followed by an answer: the first declines and the loop goes on, the
    // second accepts and aborts.
    ui.queueEscape(true);
    ui.queueAnswer(false);
    ui.queueEscape(true);
    ui.queueAnswer(true);
    EXPECT_FALSE(type({ "scall /loop.txt" }));
    std::vector<std::string> questions = ui.textsOf("openQuestion");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Script\n/loop.txt\nis currently at line 2. Do you want to abort it?");
    EXPECT_EQ(context->endState, (uint32_t)ScriptContext::kExit);
}

TEST_F(Interpreter, LanguageCommandsAndTheOnesWithoutPrefix)
{
    // The quotes around one argument are dropped, a lone quote is shown as it is, and a bare echo
    // prints a line end.
    type({ "echo \"quoted\"", "echo \"", "echo" });
    EXPECT_EQ(shown(), (std::vector<std::string>{ "quoted", "\"", "\n" }));
    ui.clearCalls();
    // dir and cp get hints toward their e- and s-prefixed forms; names are case-sensitive, so Echo
    // is unknown.
    EXPECT_FALSE(type({ "dir" }));
    EXPECT_FALSE(type({ "cp a b" }));
    EXPECT_FALSE(type({ "Echo x" }));
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "\"dir\" command is not known. Do you think about\n"
                            "\"edir\" (\"dir\" on explored driver) or\n"
                            "\"sdir\" (\"dir\" on system directory)?",
                            "\"cp\" command is not known. Do you think about\n"
                            "\"ecp\" (\"cp\" from explored driver to system directory) or\n"
                            "\"scp\" (\"cp\" from system directory to explored driver)?",
                            "\"Echo\" command is not known. Enter \"help\" to get list of commands." }));
}

TEST_F(Interpreter, HelpTexts)
{
    // help and help help show the same general text, help quit the text shared by exit and quit,
    // and an unknown name fails with no text.
    EXPECT_TRUE(type({ "help" }));
    EXPECT_TRUE(type({ "help quit" }));
    EXPECT_TRUE(type({ "help help" }));
    EXPECT_FALSE(type({ "help nothing" }));
    std::vector<std::string> texts = shown();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("Exploration allows listing content of the chosen driver, displaying "
                             "content\nof its files and copying them. It works with two directories "
                             "trees in\nparallel:", 0), 0u);
    EXPECT_EQ(texts[1].rfind("exit [<status>]\nquit [<status>]\n", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], texts[0]);
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "\"nothing\" command is not known. Enter \"help\" to get list of commands." });
}

// scall and ecall keep both current directories; a relative script name
// is taken from the host's current directory.
TEST(InterpreterOnHost, ScallFromAHostDirectory)
{
    // The mount table is reset at both ends so this test starts and ends with no drivers mounted.
    resetMountTable();
    ScratchDirectory scratch;
    ScratchHostDriver* hostDriver = new ScratchHostDriver(scratch.path());
    // The host driver is rooted in a scratch directory and installed as the one scall reads
    // through.
    IO_Wrapper::setHostDriver(hostDriver);
    ASSERT_TRUE(hostDriver->makeDirectory("sub", nullptr));
    IO_File* file = hostDriver->openFile("sub/run.txt", 4, nullptr, nullptr);
    ASSERT_NE(file, nullptr);
    // CRLF line ends must still give two plain lines of script.
    const char text[] = "echo host %1%\r\necho second\r\n";
    file->write(text, sizeof(text) - 1);
    hostDriver->closeFile(&file);
    // sub becomes the host's current directory, so the relative run.txt is found in it.
    ASSERT_TRUE(hostDriver->changeDirectory("sub"));

    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    MemoryDriver* explored = new MemoryDriver(3);
    explored->addDirectory("/d");
    ASSERT_TRUE(explored->changeDirectory("/d"));
    {
        // Scoped so the context is destroyed before the interface is unset and the driver
        // released.
        ScriptContext context(explored);
        EXPECT_TRUE(context.executeLine("scall run.txt arg"));
        EXPECT_EQ(ui.textsOf("showText"), (std::vector<std::string>{ "host arg", "second" }));
        char* current = explored->getCurrentDirectory();
        EXPECT_STREQ(current, "/d");
        free(current);
        char* hostCurrent = IO_Wrapper::getCurrentDirectory();
        // After the script ran, the host directory is still sub.
        EXPECT_EQ(std::string(hostCurrent), hostDriver->root() + "/sub");
        free(hostCurrent);
    }
    currentUserInterface = nullptr;
    explored->release();
    resetMountTable();
}

}  // namespace
