/*
 * Keeps a tree of components, where each one registers with its owner on construction and leaves
 * it on destruction. Components can also link to each other for free notifications, held as
 * QPointer lists on both sides. When a component dies, it calls Notification(opRemove) on each
 * linked component and on its owner.
 */
#include "platform/Component.h"

#include <algorithm>

#include "platform/Exception.h"

#include <QMetaType>
#include <QString>

namespace lumora {

namespace {
// Runs once during static initialisation, so QVariant and property access can convert between
// AnsiString and QString.
const bool textConverters = [] {
    QMetaType::registerConverter<AnsiString, QString>([](const AnsiString& s) { return s.ToQString(); });
    QMetaType::registerConverter<QString, AnsiString>([](const QString& s) { return AnsiString::FromQString(s); });
    return true;
}();
}  // namespace

// The base class accepts no source and always throws, naming both classes ("nil" for a null
// source).
void TPersistent::Assign(TPersistent* Source) {
    throw Exception(AnsiString("Cannot assign a ") + (Source ? Source->metaObject()->className() : "nil") + " to a " +
                    metaObject()->className());
}

TComponent::TComponent(TComponent* AOwner) : TPersistent(AOwner), owner_(AOwner) {
    if (owner_) owner_->InsertComponent(this);
}

TComponent::~TComponent() {
    // Tell everyone who references us, then our owner; owned components go with us (QObject).
    auto notifies = std::move(freeNotifies_);
    for (auto& p : notifies)
        if (p) {
            p->Notification(this, opRemove);
            p->RemoveFreeNotification(this);
        }
    if (owner_) {
        owner_->Notification(this, opRemove);
        owner_->RemoveComponent(this);
    }
    // Owned components are deleted by QObject after this destructor; detach them first so that
    // they do not call back into a half-destroyed owner.
    for (TComponent* c : components_) c->owner_ = nullptr;
    components_.clear();
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
    // The first name that matches ignoring case is returned, or null if there is none.
    for (TComponent* c : components_)
        if (c->name_.AnsiCompareIC(name) == 0) return c;
    return nullptr;
}

void TComponent::SetName(const AnsiString& name) {
    name_ = name;
    setObjectName(name.ToQString());
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    auto has = [](std::vector<QPointer<TComponent>>& v, TComponent* c) {
        return std::any_of(v.begin(), v.end(), [c](const QPointer<TComponent>& p) { return p == c; });
    };
    // The link is stored on both sides without duplicates, so whichever component dies first tells
    // the other.
    if (!has(AComponent->freeNotifies_, this)) AComponent->freeNotifies_.emplace_back(this);
    if (!has(freeNotifies_, AComponent)) freeNotifies_.emplace_back(AComponent);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    // Also drops entries whose component has already been destroyed.
    std::erase_if(freeNotifies_, [AComponent](const QPointer<TComponent>& p) { return !p || p == AComponent; });
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::InsertComponent(TComponent* c) {
    components_.push_back(c);
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) { std::erase(components_, c); }

}  // namespace lumora
