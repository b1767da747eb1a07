#pragma once

#include "toolkit/params/Notification.h"
#include "toolkit/params/NotificationCenter.h"
#include "toolkit/params/ParamChangedNotification.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

/// What a listener saw of one parameter-changed notification: the carried
/// copy's id and text form at the time of delivery.
struct SeenChange {
    std::string id;
    std::string text;

    friend bool operator==(const SeenChange&, const SeenChange&) = default;
};

/// A listener that registers itself for its lifetime, records every
/// parameter change it receives and may react to it.
class RecordingListener : public VY::NotificationListener, public VY::NotificationVisitor {
public:
    using Reaction = std::function<void(VY::ParamChangedNotification&)>;

    explicit RecordingListener(std::string label = {}, std::vector<std::string>* journal = nullptr)
        : label_(std::move(label)), journal_(journal)
    {
        NotificationCenter::instance().addListener(this);
    }
    RecordingListener(const RecordingListener&) = delete;
    RecordingListener& operator=(const RecordingListener&) = delete;
    ~RecordingListener() override { NotificationCenter::instance().removeListener(this); }

    void onNotification(VY::Notification& notification) override
    {
        ++notifications;
        notification.accept(*this);
    }

    using VY::NotificationVisitor::visit;
    void visit(VY::ParamChangedNotification& notification) override
    {
        SeenChange seen;
        if (VY::Param* const param = notification.param()) {
            seen.id = param->id();
            param->toString(seen.text);
        }
        if (journal_ != nullptr) {
            journal_->push_back(label_ + ":" + seen.id);
        }
        changes.push_back(seen);
        if (reaction) {
            reaction(notification);
        }
    }

    int notifications = 0;
    std::vector<SeenChange> changes;
    Reaction reaction;

private:
    std::string label_;
    std::vector<std::string>* journal_;
};

} // namespace testing_support
