#pragma once
// A test template: one row of `test_templates` and one row per measurement definition in
// `test_template_measurements`, written in one transaction under a key from the sequence
// test_templates_seq. The key becomes the project's template number.

#include <QPointer>
#include <vector>

#include "database/Common.h"
#include "database/DBTestTemplateMeasurement.h"
#include "platform/Database.h"

namespace lumora {

class EDocumentationNumberTooLong : public Exception { using Exception::Exception; };
class ECircuitBoardNameTooLong : public Exception { using Exception::Exception; };
class EDeviceNameTooLong : public Exception { using Exception::Exception; };
class EDocumentationNumberEmpty : public Exception { using Exception::Exception; };
class ECircuitBoardNameEmpty : public Exception { using Exception::Exception; };
class EDeviceNameEmpty : public Exception { using Exception::Exception; };

class TDBTestTemplate : public TComponent {
    Q_OBJECT
    Q_PROPERTY(lumora::TDatabase* Database READ Database WRITE SetDatabase)
public:
    explicit TDBTestTemplate(TComponent* AOwner = nullptr);
    ~TDBTestTemplate() override;

    TDatabase* Database() const { return FDatabase; }
    void SetDatabase(TDatabase* value);

    AnsiString TestTemplateId() const { return FTestTemplateId; }
    AnsiString DocumentationNumber() const { return FDocumentationNumber; }
    AnsiString CircuitBoardName() const { return FCircuitBoardName; }
    AnsiString DeviceName() const { return FDeviceName; }
    AnsiString Description() const { return FDescription; }
    // Not owned: clearing the list or destroying the template leaves the definitions alive.
    std::vector<QPointer<TDBTestTemplateMeasurement>>& Measurements() { return FMeasurements; }

    void SetDocumentationNumber(const AnsiString& value);  // at most 20 characters
    void SetCircuitBoardName(const AnsiString& value);     // at most 10
    void SetDeviceName(const AnsiString& value);           // at most 255
    void SetDescription(const AnsiString& value);          // at most 500

    void Validate();
    // The INSERT of the `test_templates` row under the key.
    AnsiString InsertSQL(const AnsiString& templateId) const;
    void Save();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TDatabase* FDatabase = nullptr;
    AnsiString FTestTemplateId;
    AnsiString FDocumentationNumber;
    AnsiString FCircuitBoardName;
    AnsiString FDeviceName;
    AnsiString FDescription;
    std::vector<QPointer<TDBTestTemplateMeasurement>> FMeasurements;
};

namespace DBTestTemplate {
void Register();
}

}  // namespace lumora
