// PaneCells.cpp -- pane lines of a tmux capture as cells with colours.
#include "support/PaneCells.h"

#include <sstream>

std::vector<PaneCell> paneLine(const std::string& capture, int number)
{
    std::istringstream lines(capture);
    std::string text;
    int foreground = -1;
    int background = -1;
    std::vector<PaneCell> cells;
    for (int n = 1; n <= number && std::getline(lines, text); ++n) {
        cells.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\033') {
                cells.push_back(PaneCell{ text[i], foreground, background });
                continue;
            }
            // An escape that is not a complete "ESC [ ... m" sequence ends this line's cells; the
            // bytes after it are dropped.
            size_t end = text.find('m', i);
            if (end == std::string::npos || i + 1 >= text.size() || text[i + 1] != '[')
                break;
            std::vector<int> codes;
            std::istringstream parameters(text.substr(i + 2, end - i - 2));
            std::string code;
            while (std::getline(parameters, code, ';'))
                codes.push_back(code.empty() ? 0 : std::stoi(code));
            // "\033[m" carries no parameters and means a full reset.
            if (codes.empty())
                codes.push_back(0);
            // Codes outside these cases, such as 1 for bold, are skipped without changing any
            // colour.
            for (size_t k = 0; k < codes.size(); ++k) {
                int c = codes[k];
                if (c == 0) {
                    foreground = background = -1;
                } else if (c >= 30 && c <= 37) {
                    foreground = c - 30;
                } else if (c >= 90 && c <= 97) {
                    // Bright colours take indexes 8 to 15; for example 92 gives 10.
                    foreground = c - 90 + 8;
                } else if (c == 39) {
                    foreground = -1;
                } else if (c >= 40 && c <= 47) {
                    background = c - 40;
                } else if (c == 49) {
                    background = -1;
                } else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
                    (c == 38 ? foreground : background) = codes[k + 2];
                    // Handles "38;5;208", which sets foreground 208, and then steps past the 5 and
                    // the index.
                    k += 2;
                }
            }
            // The loop's ++i then resumes just after the 'm'.
            i = end;
        }
    }
    return cells;
}
