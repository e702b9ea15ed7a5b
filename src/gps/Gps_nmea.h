#pragma once
// A GPS receiver on a serial port: TGps_NMEA cuts NMEA 0183 sentences from the stream its port
// delivers, decodes GGA, GLL, GSA, GSV, RMC and VTG into position, time, date, dilutions, speed,
// fix texts and a table of 32 satellites, reports every sentence through events, and redraws its
// signal-bar and sky views after each complete set of satellite sentences.
//
// The port and the polling timer belong to the host's form; the component only borrows them.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/Application.h"
#include "platform/Component.h"
#include "serial/Com.h"

namespace lumora {

class TCanvas;

// One satellite of the receiver's table.
class TSatelita : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int ID READ ID WRITE SetID)
    Q_PROPERTY(bool Used READ Used WRITE SetUsed)
    Q_PROPERTY(bool View READ View WRITE SetView)
    Q_PROPERTY(int Elevation READ Elevation WRITE SetElevation)
    Q_PROPERTY(int Azimuth READ Azimuth WRITE SetAzimuth)
    Q_PROPERTY(int CN READ CN WRITE SetCN)
public:
    explicit TSatelita(QObject* parent = nullptr) : TPersistent(parent) {}

    int ID() const { return FID; }
    void SetID(int value);  // clamped to 1..32
    bool Used() const { return FUsed; }
    void SetUsed(bool value) { FUsed = value; }
    bool View() const { return FView; }
    void SetView(bool value) { FView = value; }
    int Elevation() const { return FElevation; }
    void SetElevation(int value);  // clamped to 0..90
    int Azimuth() const { return FAzimuth; }
    void SetAzimuth(int value);  // outside 0..359 becomes 0
    int CN() const { return FCN; }
    void SetCN(int value);  // clamped to 0..100

    // Forgets what was received; the ID stays.
    void Clear();
    void Assign(TPersistent* Source) override;

private:
    int FID = 1;
    bool FUsed = false;
    bool FView = false;
    int FElevation = 0;
    int FAzimuth = 0;
    int FCN = 0;
};

// A coordinate as whole degrees, minutes, seconds and a direction letter.
class TWspolrzedne : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Stopnie READ Stopnie WRITE SetS)
    Q_PROPERTY(double Minuty READ GetM WRITE SetM)
    Q_PROPERTY(double Sekundy READ Sekundy WRITE SetSec)
    Q_PROPERTY(char Kierunek READ Kierunek WRITE SetK)
    Q_PROPERTY(QString StopnieMinuty READ QSM WRITE QSetNothing)
    Q_PROPERTY(QString StopnieMinutySekundy READ QSMS WRITE QSetNothing)
    Q_PROPERTY(QString StopnieMinutyKierunek READ QSMK WRITE QSetNothing)
    Q_PROPERTY(QString StopnieMinutySekundyKierunek READ QSMSK WRITE QSetNothing)
public:
    explicit TWspolrzedne(QObject* parent = nullptr) : TPersistent(parent) {}

    int Stopnie() const { return FStopnie; }
    void SetS(int value);  // 0..90 for N and S, else 0..180
    double GetM() const { return FMinuty; }  // whole minutes
    void SetM(double value);
    double Sekundy() const { return FSekundy; }
    void SetSec(double value);  // 60 or more becomes 59, below 0 becomes 0
    char Kierunek() const { return FKierunek; }
    void SetK(char value);  // N, S, E or W in either case; anything else is ignored

    AnsiString GetSM() const;
    AnsiString GetSMS() const;
    AnsiString GetSMK() const;
    AnsiString GetSMSK() const;
    // The texts are derived; writing them changes nothing.
    void SetSM(const AnsiString&) {}
    void SetSMS(const AnsiString&) {}
    void SetSMK(const AnsiString&) {}
    void SetSMSK(const AnsiString&) {}

    void Assign(TPersistent* Source) override;

private:
    bool NorthSouth() const { return FKierunek == 'N' || FKierunek == 'S'; }
    QString QSM() const { return GetSM().ToQString(); }
    QString QSMS() const { return GetSMS().ToQString(); }
    QString QSMK() const { return GetSMK().ToQString(); }
    QString QSMSK() const { return GetSMSK().ToQString(); }
    void QSetNothing(const QString&) {}

    int FStopnie = 0;
    double FMinuty = 0;
    double FSekundy = 0;
    char FKierunek = 'E';
};

class TGps_NMEA : public TComponent {
    Q_OBJECT
    Q_PROPERTY(lumora::TCom* PortRS READ PortRS WRITE SetPortRS)
    Q_PROPERTY(lumora::TTimer* Timer READ Timer WRITE SetTimer)
    Q_PROPERTY(QString Frame READ QFrame)
    Q_PROPERTY(QString FrameClear READ QFrameClear)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnable)
    Q_PROPERTY(QString Longitude READ QLongitude)
    Q_PROPERTY(QString Latitude READ QLatitude)
    Q_PROPERTY(QString Altitude READ QAltitude)
    Q_PROPERTY(QString GeoAltitude READ QGeoAltitude)
    Q_PROPERTY(QString HDOP READ QHDOP)
    Q_PROPERTY(QString VDOP READ QVDOP)
    Q_PROPERTY(QString PDOP READ QPDOP)
    Q_PROPERTY(int SatUsed READ SatUsed)
    Q_PROPERTY(int SatView READ SatView)
    Q_PROPERTY(QString SpeedOverGroundNm READ QSOGN)
    Q_PROPERTY(QString SpeedOverGroundKm READ QSOGK)
    Q_PROPERTY(QString CourseOverGround READ QCOG)
    Q_PROPERTY(int AgeOfDifferentialGPSData READ AgeOfDifferentialGPSData)
    Q_PROPERTY(int DifferentialStationID READ DifferentialStationID)
    Q_PROPERTY(QString Date READ QDate)
    Q_PROPERTY(QString Time READ QTime)
    Q_PROPERTY(QString GpsFix READ QGpsFix)
    Q_PROPERTY(QString NavigationMode READ QNavigationMode)
    Q_PROPERTY(QString Status READ QStatus)
    Q_PROPERTY(QString Mode READ QMode)

public:
    using TFrameEvent = std::function<void(TObject* Sender, const AnsiString& Frame)>;
    using TSatelitaChangeEvent = std::function<void(TObject* Sender, TSatelita* Satelita, int Status)>;

    static constexpr int SatelliteCount = 32;
    static constexpr int BufferLimit = 50000;  // the receive buffer stops reading at this size
    static constexpr int PollInterval = 100;   // ms

    explicit TGps_NMEA(TComponent* AOwner = nullptr);
    ~TGps_NMEA() override;

    // Events.
    TFrameEvent OnFrameComplete;  // every sentence cut from the stream
    TFrameEvent OnFrameGPGGA, OnFrameGPGLL, OnFrameGPGSA, OnFrameGPGSV, OnFrameGPRMC, OnFrameGPVTG;
    TFrameEvent OnFrameOther;
    TSatelitaChangeEvent OnSatelitaChange;
    TNotifyEvent OnSatelitaChangeComplete;
    TNotifyEvent OnPositionChange;

    // The borrowed port and timer.
    TCom* PortRS() const { return FPortRS; }
    void SetPortRS(TCom* port);
    TTimer* Timer() const { return FTimer; }
    void SetTimer(TTimer* timer);

    // Drawing targets of the two views; nothing is drawn when they are set.
    TCanvas* BarCanvas() const { return FBarCanvas; }
    TCanvas* SkyCanvas() const { return FSkyCanvas; }
    void SetBarCanvas(TCanvas* canvas, int width, int height);
    void SetSkyCanvas(TCanvas* canvas, int width, int height);
    void DisplayBar();
    void DisplaySky();

    bool Enabled() const { return FEnabled; }
    void SetEnable(bool value);

    // The last sentence cut from the stream, without CR LF; GetFrame also clears the
    // new-sentence flag (the FrameClear property).
    AnsiString Frame() const { return FFrame; }
    AnsiString GetFrame();
    bool NewFrame() const { return FNewFrame; }

    // Satellite records; indexes below 1 give record 1, above 32 give record 32.
    TSatelita* GetSatelita(int index) const;
    // The status of a PRN 1..32 as the last sentences left it: 0 not seen, 1 in view, 2 used.
    int SatelliteStatus(int prn) const { return prn >= 1 && prn <= SatelliteCount ? FStatus[prn] : 0; }

    // Text readers.
    AnsiString GetLatitude() const;
    AnsiString GetLongitude() const;
    AnsiString GetAltitude() const;
    AnsiString GetGeoAltitude() const;
    AnsiString GetHDOP() const;
    AnsiString GetVDOP() const;
    AnsiString GetPDOP() const;
    AnsiString GetSOGN() const;
    AnsiString GetSOGK() const;
    AnsiString GetCOG() const;
    AnsiString GetData() const;  // the date
    AnsiString GetTime() const;
    AnsiString GetGpsFix() const;
    AnsiString GetNavigationMode() const;
    AnsiString GetStatus() const;
    AnsiString GetMode() const;
    int SatUsed() const { return FSatUsed; }
    int SatView() const { return FSatView; }
    int AgeOfDifferentialGPSData() const { return FAgeOfDifferentialGPSData; }
    int DifferentialStationID() const { return FDifferentialStationID; }

    // Decoded values as numbers, for hosts that compute with them.
    double LatitudeDegrees() const { return FLatitudeSouth ? -FLatitude : FLatitude; }  // negative = south
    double LongitudeDegrees() const { return FLongitude; }                              // negative = west
    double AltitudeMetres() const { return FAltitude; }
    double TimeHours() const { return FTime; }  // UTC time of day as fractional hours
    int Day() const { return FDay; }
    int Month() const { return FMonth; }
    int Year() const { return FYear; }  // two digits as received

    // The timer's handler: reads what the port has and decodes every complete sentence.
    void FuncTimer(TObject* Sender);
    // Appends received bytes to the receive buffer and decodes every complete sentence in it;
    // the polling path and hosts that get the stream some other way (a file, a socket) use it.
    void Receive(std::string_view bytes);

    // Sentence handlers, each working on the current frame.
    void AddGPGGA();
    void AddGPGLL();
    void AddGPGSA();
    void AddGPGSV();
    void AddGPRMC();
    void AddGPVTG();
    void AddOther();
    void OutputMsg(const AnsiString&) {}

    // The field splitter: fields[0..9] receive f1..f10 (views into `text`); fields beyond the
    // count keep what they held. With withF10 the count is at most 10 and the last field holds
    // the rest of the text; without, a text of 8 or more commas gives f1..f8 and the rest in f9
    // with the count 8.
    using TFields = std::array<std::string_view, 10>;
    static int SplitFields(std::string_view text, TFields& fields, bool withF10);

    // The checksum of a sentence: XOR of the bytes between '$' and the '*' three characters
    // from the end. Absent = no such '*'.
    enum class TChecksum { Absent, Valid, Invalid };
    static TChecksum CheckSum(std::string_view frame);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    struct TimerHook {
        TGps_NMEA* self;
        void operator()(TObject* sender) const { self->FuncTimer(sender); }
    };

    void DecodeBuffer();
    void Dispatch();
    // The current frame without its checksum ("*hh"), which the fields are read from.
    std::string_view Body() const;
    void DecodeSatellite(std::string_view prn, std::string_view el, std::string_view az, std::string_view cn);
    void MarkUsed(std::string_view prn);
    void EndOfSatelliteSet();
    void ReadTime(std::string_view field);
    void ReadLatitude(std::string_view field, std::string_view hemisphere);
    void ReadLongitude(std::string_view field, std::string_view hemisphere);
    void Fire(const TFrameEvent& event);
    void Fire(const TNotifyEvent& event);
    void UnbindTimer();

    QString QFrame() const { return FFrame.ToQString(); }
    QString QFrameClear() { return GetFrame().ToQString(); }
    QString QLongitude() const { return GetLongitude().ToQString(); }
    QString QLatitude() const { return GetLatitude().ToQString(); }
    QString QAltitude() const { return GetAltitude().ToQString(); }
    QString QGeoAltitude() const { return GetGeoAltitude().ToQString(); }
    QString QHDOP() const { return GetHDOP().ToQString(); }
    QString QVDOP() const { return GetVDOP().ToQString(); }
    QString QPDOP() const { return GetPDOP().ToQString(); }
    QString QSOGN() const { return GetSOGN().ToQString(); }
    QString QSOGK() const { return GetSOGK().ToQString(); }
    QString QCOG() const { return GetCOG().ToQString(); }
    QString QDate() const { return GetData().ToQString(); }
    QString QTime() const { return GetTime().ToQString(); }
    QString QGpsFix() const { return GetGpsFix().ToQString(); }
    QString QNavigationMode() const { return GetNavigationMode().ToQString(); }
    QString QStatus() const { return GetStatus().ToQString(); }
    QString QMode() const { return GetMode().ToQString(); }

    TCom* FPortRS = nullptr;
    TTimer* FTimer = nullptr;
    TCanvas* FBarCanvas = nullptr;
    int FBarWidth = 0, FBarHeight = 0;
    TCanvas* FSkyCanvas = nullptr;
    int FSkyWidth = 0, FSkyHeight = 0;
    bool FEnabled = false;

    std::string FBuffer;        // received bytes not yet cut into sentences
    std::size_t FBufferPos = 0;  // bytes of FBuffer already consumed in this pass
    AnsiString FFrame;
    bool FNewFrame = false;

    std::array<std::unique_ptr<TSatelita>, SatelliteCount + 1> FSatelity;
    std::array<int, SatelliteCount + 1> FStatus{};  // by PRN: 0 not seen, 1 in view, 2 used

    double FLatitude = 0;  // degrees, never negative
    bool FLatitudeSouth = false;
    double FLongitude = 0;  // negative = west
    double FAltitude = 0, FGeoAltitude = 0;
    double FHDOP = 0, FVDOP = 0, FPDOP = 0;
    int FFixQuality = 0;
    int FNavigationMode = 0;
    bool FDataValid = false;
    bool FAutomatic = false;
    double FSpeedKnots = 0, FSpeedKm = 0, FCourse = 0;
    double FTime = 0;  // hours
    int FDay = 0, FMonth = 0, FYear = 0;
    int FSatUsed = 0, FSatView = 0;
    int FAgeOfDifferentialGPSData = 0, FDifferentialStationID = 0;
};

namespace Gps_nmea {
void Register();
}

}  // namespace lumora
