// Line-by-line reading of the offline host's small text formats: '#' starts a comment,
// words are separated by blanks, and every error names the file, the line and what was
// expected there.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace offline {

struct ParseError {
    std::string file;
    int line = 0;        // 0: the file as a whole
    std::string message;

    std::string Text() const;  // "file:line: message"
};

struct TextLine {
    int number;
    std::vector<std::string> words;
};

// Reads the non-empty, comment-stripped lines of a file; false (and err) when it cannot be
// read.
bool ReadTextLines(const std::string& path, std::vector<TextLine>& lines, ParseError& err);
void ReadTextLines(std::istream& in, std::vector<TextLine>& lines);

// A number in words[index]; on failure fills err with "expected <what>, found '<word>'".
bool NumberAt(const TextLine& line, std::size_t index, const char* what, double& out,
              const std::string& file, ParseError& err);

bool Fail(ParseError& err, const std::string& file, int line, const std::string& message);

}  // namespace offline
