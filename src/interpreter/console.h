// Reading lines from the console: the command prompt and the questions the
// program asks. Both go through one unbuffered path on standard input, so a
// line that answers a question never swallows the piped commands after it.
#pragma once

#include <string>

namespace qv {

enum class ConsoleRead { LINE, END_OF_INPUT, READ_ERROR };

// Reads one line (without its line end). On a terminal the prompt is shown
// by the line editor, with history and completion; otherwise the prompt is
// printed and the line is read byte by byte.
ConsoleRead ReadCommandLine(const char* prompt, std::string& line);
// Reads the answer to a question (no prompt, no history).
ConsoleRead ReadAnswerLine(std::string& line);
// Installs the command-name completion of the line editor.
void InstallCompletion();

// Completion hooks of the line editor.
char** readline_completion(const char* text, int start, int end);
char* command_generator(const char* text, int state);

}  // namespace qv
