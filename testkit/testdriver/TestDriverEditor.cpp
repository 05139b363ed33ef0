// The parameter editor of the test driver: no dialog. It appends a line
// "Edited=<settings size>" to the parameter text and confirms, unless the text
// holds "Cancel", which it answers as a cancelled dialog.

#include <cstdint>
#include <string>

extern "C" __attribute__((visibility("default"))) std::int32_t editParams(const void *, std::int32_t settingsSize,
                                                                         char16_t *parameters)
{
    std::u16string text(parameters);
    if (text.find(u"Cancel") != std::u16string::npos)
        return 0;
    const std::string size = std::to_string(settingsSize);
    text += u"\r\nEdited=";
    text.append(size.begin(), size.end());
    text = text.substr(0, 2048);
    text.copy(parameters, text.size());
    parameters[text.size()] = u'\0';
    return -1;
}
