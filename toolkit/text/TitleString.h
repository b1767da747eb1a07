#pragma once

#include <string>

/// Something that shows one line of text that others may set and read.
class TitleString {
public:
    TitleString() = default;
    TitleString(const TitleString&) = delete;
    TitleString& operator=(const TitleString&) = delete;
    virtual ~TitleString() = default;

    /// Replaces the text; null stores the empty string.
    virtual void setTitle(const char* title) = 0;
    virtual void getTitle(std::string& out) = 0;
};
