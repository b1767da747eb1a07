#pragma once

#include "toolkit/params/Param.h"

#include <memory>
#include <string>
#include <utility>

namespace testing_support {

/// The smallest useful parameter: a text value that notifies on every
/// change. Counts its copies so that tests can see clones made and freed.
class TextParam : public VY::Param {
public:
    TextParam(std::string name, std::string id, std::string text = {})
        : Param(std::move(name), std::move(id)), text_(std::move(text))
    {
    }
    ~TextParam() override
    {
        if (isCopy_) {
            --livingCopies;
        }
    }

    void resetToDefault() override { setText({}); }
    std::unique_ptr<VY::Param> clone() const override { return std::unique_ptr<VY::Param>(new TextParam(*this)); }
    void toString(std::string& out) const override { out = text_; }

    void setText(std::string text)
    {
        text_ = std::move(text);
        notifyParamChanged();
    }

    static inline int livingCopies = 0;
    static inline int copiesMade = 0;

private:
    TextParam(const TextParam& other) : Param(other), text_(other.text_), isCopy_(true)
    {
        ++livingCopies;
        ++copiesMade;
    }

    std::string text_;
    bool isCopy_ = false;
};

} // namespace testing_support
