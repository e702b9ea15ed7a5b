#pragma once
// Components: QObjects with an owner, owned components, a name, and removal notices to the
// components that reference them. Events are closures with the original argument lists.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "platform/AnsiString.h"

namespace lumora {

using TObject = QObject;
class TComponent;

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TOperation { opInsert, opRemove };

class TPersistent : public QObject {
    Q_OBJECT
public:
    explicit TPersistent(QObject* parent = nullptr) : QObject(parent) {}
    // Copies the published state of Source into this object; the base refuses.
    virtual void Assign(TPersistent* Source);
};

class TComponent : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ QName WRITE SetQName)
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }
    TComponent* FindComponent(const AnsiString& name) const;

    AnsiString Name() const { return name_; }
    void SetName(const AnsiString& name);

    // Ask to be told (through Notification(AComponent, opRemove)) when AComponent goes away.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    QString QName() const { return name_.ToQString(); }
    void SetQName(const QString& n) { SetName(AnsiString::FromQString(n)); }
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<QPointer<TComponent>> freeNotifies_;  // components told of our removal
    AnsiString name_;
};

}  // namespace lumora

// Text properties can be published as AnsiString: a host reads and writes them as QString (the
// conversions go through Unicode).
Q_DECLARE_METATYPE(lumora::AnsiString)
