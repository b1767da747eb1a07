/*
 * Ties a parameter's lifetime to its registry entry, broadcasts its changes and supplies neutral
 * defaults for optional operations. The copy constructor skips registration, so the clone made for
 * a notification never takes over the original's id.
 */
#include "toolkit/params/Param.h"

#include "toolkit/params/NotificationCenter.h"
#include "toolkit/params/ParamChangedNotification.h"
#include "toolkit/params/ParamRegistry.h"
#include "toolkit/params/ParamVisitor.h"

namespace VY {

Param::Param(std::string name, std::string id) : name_(std::move(name)), id_(std::move(id))
{
    // Reads the member, because the argument `id` has already been moved from.
    ParamRegistry::instance().enter(id_, this);
}

Param::Param(const Param& other) : name_(other.name_), id_(other.id_) {}

Param::~Param()
{
    // Runs for unregistered copies too; the registry matches by address, so it finds nothing to
    // remove for them.
    ParamRegistry::instance().erase(id_, this);
}

void Param::detachStorage() {}

void Param::accept(ParamVisitor& visitor, void* out)
{
    visitor.visit(*this, out);
}

void Param::nudge(float, bool) {}

bool Param::setStepMode(int, const int*)
{
    return false;
}

void Param::setRange(const ParamRange&) {}

void Param::parse(std::string_view) {}

void Param::toString(std::string&) const {}

void Param::setValue(double) {}

void Param::setNormalized(double) {}

double Param::getNormalized() const
{
    return 0.0;
}

void Param::rangeText(std::string& minimum, std::string& maximum) const
{
    minimum.clear();
    maximum.clear();
}

bool Param::equals(const Param* other) const
{
    if (other == nullptr) {
        return false;
    }
    // Two parameters whose types keep the base toString both yield empty text and compare equal.
    std::string otherText;
    other->toString(otherText);
    std::string ownText;
    toString(ownText);
    return otherText == ownText;
}

bool Param::isDefault() const
{
    return true;
}

void Param::notifyParamChanged()
{
    ParamChangedNotification notification(clone());
    NotificationCenter::instance().deliver(notification);
}

} // namespace VY
