#include "offline_host/text_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace offline {

std::string ParseError::Text() const {
    std::ostringstream s;
    s << file;
    if (line > 0) s << ':' << line;
    s << ": " << message;
    return s.str();
}

bool Fail(ParseError& err, const std::string& file, int line, const std::string& message) {
    err.file = file;
    err.line = line;
    err.message = message;
    return false;
}

void ReadTextLines(std::istream& in, std::vector<TextLine>& lines) {
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        TextLine line{number, {}};
        std::string w;
        while (words >> w) line.words.push_back(w);
        if (!line.words.empty()) lines.push_back(std::move(line));
    }
}

bool ReadTextLines(const std::string& path, std::vector<TextLine>& lines, ParseError& err) {
    std::ifstream in(path);
    if (!in) return Fail(err, path, 0, "cannot open the file");
    ReadTextLines(in, lines);
    return true;
}

bool NumberAt(const TextLine& line, std::size_t index, const char* what, double& out,
              const std::string& file, ParseError& err) {
    if (index >= line.words.size())
        return Fail(err, file, line.number, std::string("expected ") + what + " at the end");
    const std::string& w = line.words[index];
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != '\0' || errno != 0 || !std::isfinite(v))
        return Fail(err, file, line.number,
                    std::string("expected ") + what + ", found '" + w + "'");
    out = v;
    return true;
}

}  // namespace offline
