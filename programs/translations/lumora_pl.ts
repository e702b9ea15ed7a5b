<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>AvrIspHost</name>
    <message>
        <source>usage: avr-isp [options]
  --port COMn          the programmer&apos;s port (COM1; LUMORA_COMn or the ports file map it)
  --baud N             its speed (38400)
  --processor NAME     ATMEGA8 ATMEGA16 ATMEGA169 ATMEGA323 ATMEGA64 ATMEGA128
                       AT90S2313 AT90S4433 AT90S8515 AT90S8535 (ATMEGA8)
  --project FILE.avr   load a project (device, HEX files, options, lock/fuse bits)
  --flash F.hex  --eeprom E.hex   load HEX files instead
  --erase --program-flash --program-eeprom --verify --security   options of the job
  --options            choose the options in the options window
  --fuses              edit the lock/fuse bits in their window first
  --quiet              no confirmation box
  --language L         the language of the program&apos;s texts: en or pl (default: the
                       Language setting of [Programs], else the system&apos;s locale)
  -h, --help           this text
  -v, --version        the program&apos;s version
Without a display the job runs headless: the windows are not shown (--options and --fuses
then end the job as cancelled).
</source>
        <translation>użycie: avr-isp [opcje]
  --port COMn          port programatora (COM1; przypisują go LUMORA_COMn lub plik portów)
  --baud N             jego prędkość (38400)
  --processor NAZWA    ATMEGA8 ATMEGA16 ATMEGA169 ATMEGA323 ATMEGA64 ATMEGA128
                       AT90S2313 AT90S4433 AT90S8515 AT90S8535 (ATMEGA8)
  --project PLIK.avr   wczytaj projekt (układ, pliki HEX, opcje, bity lock/fuse)
  --flash F.hex  --eeprom E.hex   zamiast tego wczytaj pliki HEX
  --erase --program-flash --program-eeprom --verify --security   opcje zadania
  --options            wybierz opcje w oknie opcji
  --fuses              najpierw edytuj bity lock/fuse w ich oknie
  --quiet              bez okna potwierdzenia
  --language J         język tekstów programu: en lub pl (domyślnie: ustawienie
                       Language w [Programs], inaczej ustawienia regionalne systemu)
  -h, --help           ten tekst
  -v, --version        wersja programu
Bez ekranu zadanie wykonuje się bez okien: okna nie są pokazywane (--options i --fuses
kończą wtedy zadanie jako anulowane).
</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>nieznana opcja &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>GpsMonitor</name>
    <message>
        <source>usage: gps-monitor [--port P] [--baud N] [--language L]
Shows position, time, fix and satellites of a GPS receiver on a serial port (needs a display).
  --port P       the receiver&apos;s port: COM1..COM256 or a device path; connects at start
  --baud N       line speed, 110..256000 (default 4800)
  --language L   the language of the window and the messages: en or pl (default: the
                 Language setting of [Programs], else the system&apos;s locale)
  --help         this text
</source>
        <translation>użycie: gps-monitor [--port P] [--baud N] [--language J]
Pokazuje pozycję, czas, fix i satelity odbiornika GPS na porcie szeregowym (wymaga ekranu).
  --port P       port odbiornika: COM1..COM256 lub ścieżka urządzenia; łączy się od razu
  --baud N       prędkość linii, 110..256000 (domyślnie 4800)
  --language J   język okna i komunikatów: en lub pl (domyślnie: ustawienie Language
                 w [Programs], inaczej ustawienia regionalne systemu)
  --help         ten tekst
</translation>
    </message>
    <message>
        <source>--baud: %1 is not a line speed in 110..256000</source>
        <translation>--baud: %1 nie jest prędkością linii z zakresu 110..256000</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>nieznana opcja %1</translation>
    </message>
    <message>
        <source>unknown argument %1</source>
        <translation>nieznany argument %1</translation>
    </message>
    <message>
        <source>no display for the window</source>
        <translation>brak ekranu, na którym można pokazać okno</translation>
    </message>
</context>
<context>
    <name>LumoraBoard</name>
    <message>
        <source>usage: lumora                          the window (needs a display)
       lumora --send TEXT [--port P]   upload TEXT to the board without the window
       lumora --file F [--port P]      upload the text of the message file F

Uploads a message of at most 250 characters to the 32x5 LED display board over a serial
line at 2400 baud. Without the window each status text is printed as it changes.

  --send TEXT   the message; a longer one is cut to 250 characters (said on stderr)
  --file F      a message file (Windows-1250 or UTF-8 text, CR LF or LF lines)
  --port P      the port: COM1..COM256 (default COM1) or a device path such as
                /dev/ttyUSB0. COMn is $LUMORA_COMn, else the line &quot;COMn=PATH&quot; of
                ~/.config/lumora/ports, else /dev/ttyS(n-1)
  --language L  the language of these texts and messages: en or pl (default: the Language
                setting of [Programs], else the system&apos;s locale); the window and the
                board&apos;s status texts are Polish
  -h, --help    this text
  -v, --version the program&apos;s version

exit codes: 0 the board stored the message; 1 the exchange failed (port busy or missing,
no edit mode, a wrong echo, no end marker), the reason on stderr; 2 nothing was tried:
a bad option, port name, message or file, or no display for the window.
</source>
        <translation>użycie: lumora                          okno (wymaga ekranu)
        lumora --send TEKST [--port P]  wyślij TEKST do tablicy bez okna
        lumora --file F [--port P]      wyślij tekst z pliku wiadomości F

Wysyła wiadomość o długości do 250 znaków do tablicy LED 32x5 przez linię szeregową
2400 bodów. Bez okna każdy tekst stanu jest wypisywany, gdy się zmienia.

  --send TEKST  wiadomość; dłuższa jest obcinana do 250 znaków (informacja na stderr)
  --file F      plik wiadomości (tekst Windows-1250 lub UTF-8, wiersze CR LF lub LF)
  --port P      port: COM1..COM256 (domyślnie COM1) lub ścieżka urządzenia, np.
                /dev/ttyUSB0. COMn to $LUMORA_COMn, inaczej wiersz &quot;COMn=ŚCIEŻKA&quot; pliku
                ~/.config/lumora/ports, inaczej /dev/ttyS(n-1)
  --language J  język tych tekstów i komunikatów: en lub pl (domyślnie: ustawienie Language
                w [Programs], inaczej ustawienia regionalne systemu); okno i teksty stanu
                tablicy są po polsku
  -h, --help    ten tekst
  -v, --version wersja programu

kody wyjścia: 0 tablica zapisała wiadomość; 1 wymiana się nie powiodła (port zajęty lub
nie istnieje, brak trybu edycji, błędne echo, brak znacznika końca), przyczyna na stderr;
2 niczego nie próbowano: błędna opcja, nazwa portu, wiadomość lub plik albo brak ekranu
dla okna.
</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>nieznana opcja %1</translation>
    </message>
    <message>
        <source>unknown argument %1</source>
        <translation>nieznany argument %1</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 nie przyjmuje wartości</translation>
    </message>
    <message>
        <source>give --send or --file, not both</source>
        <translation>podaj --send albo --file, nie oba naraz</translation>
    </message>
    <message>
        <source>--port %1: not a port name (COM1..COM256, or a device path)</source>
        <translation>--port %1: to nie jest nazwa portu (COM1..COM256 lub ścieżka urządzenia)</translation>
    </message>
    <message>
        <source>the message has %1 characters; the board takes %2: the rest is not sent</source>
        <translation>wiadomość ma %1 znaków; tablica przyjmuje %2: reszta nie zostanie wysłana</translation>
    </message>
    <message>
        <source>no display for the window; upload without it with --send TEXT or --file F (lumora --help)</source>
        <translation>brak ekranu dla okna; wyślij bez niego przez --send TEKST lub --file F (lumora --help)</translation>
    </message>
</context>
<context>
    <name>LumoraDb</name>
    <message>
        <source>no command given</source>
        <translation>nie podano polecenia</translation>
    </message>
    <message>
        <source>--help takes no arguments</source>
        <translation>--help nie przyjmuje argumentów</translation>
    </message>
    <message>
        <source>--db needs a URL</source>
        <translation>--db wymaga adresu URL</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>nieznana opcja %1</translation>
    </message>
    <message>
        <source>an empty argument</source>
        <translation>pusty argument</translation>
    </message>
    <message>
        <source>%1 needs the database&apos;s URL</source>
        <translation>%1 wymaga adresu URL bazy danych</translation>
    </message>
    <message>
        <source>schema needs the server: sqlite, postgresql or oracle</source>
        <translation>schema wymaga rodzaju serwera: sqlite, postgresql albo oracle</translation>
    </message>
    <message>
        <source>template needs the database&apos;s URL and the project</source>
        <translation>template wymaga adresu URL bazy danych i projektu</translation>
    </message>
    <message>
        <source>queue needs the queue&apos;s file</source>
        <translation>queue wymaga pliku kolejki</translation>
    </message>
    <message>
        <source>export needs one file (or - for standard output)</source>
        <translation>export wymaga jednego pliku (albo - dla standardowego wyjścia)</translation>
    </message>
    <message>
        <source>unknown queue action %1: list, resend or export</source>
        <translation>nieznana czynność kolejki %1: list, resend albo export</translation>
    </message>
    <message>
        <source>unexpected argument %1</source>
        <translation>nieoczekiwany argument %1</translation>
    </message>
    <message>
        <source>--db and --refused go with resend only</source>
        <translation>--db i --refused działają tylko z resend</translation>
    </message>
    <message>
        <source>import needs the JSON file and --db URL</source>
        <translation>import wymaga pliku JSON i --db URL</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>nieznane polecenie %1</translation>
    </message>
    <message>
        <source>the URL holds a password, which the process list would show: give it through PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data source instead</source>
        <translation>adres URL zawiera hasło, które byłoby widoczne na liście procesów: podaj je przez PGPASSWORD albo ~/.pgpass (PostgreSQL) albo w źródle danych ODBC</translation>
    </message>
    <message>
        <source>usage: lumora-db init URL
       lumora-db upgrade URL
       lumora-db schema sqlite|postgresql|oracle
       lumora-db template URL PROJECT [--again]
       lumora-db queue QUEUE [list]
       lumora-db queue QUEUE resend [--db URL] [--refused]
       lumora-db queue QUEUE export FILE.json|-
       lumora-db import FILE.json --db URL
every command also takes --language en|pl

  init      creates the result tables and sequences and adds what an older version&apos;s
            database lacks (on SQLite and PostgreSQL existing objects are kept)
  upgrade   adds to a database made by an earlier version what this version&apos;s records
            store (run id, station, project, measurement verdicts and limits, indexes),
            in one transaction; running it again changes nothing; says what it added
  schema    prints the script for sqlite, postgresql or oracle
  template  registers the project&apos;s template and its measurement definitions and writes
            the template&apos;s number into the project (OracleTemplateNr); a project that has
            a number already is registered anew only with --again
  queue     a station&apos;s queue of records waiting for the database (queue-PORT.db in the
            programs&apos; configuration folder): list shows the waiting and the refused
            records; resend sends the waiting ones (to --db URL, else each to its own
            database), with --refused the refused ones too, once their cause is mended;
            export writes them all as JSON. resend needs the queue to itself: a station
            or runner using it must be stopped first
  import    stores the records of a lumora-run --json file; a record the database holds
            already (its run id) is not stored again

URL: sqlite:PATH | postgresql://user@host:port/db | odbc:DSN=...[;Dialect=oracle]
exit codes: 0 done; 1 failed: a database or file that cannot be used, records not stored
or sent (each said); 2 wrong arguments
</source>
        <translation>użycie: lumora-db init URL
       lumora-db upgrade URL
       lumora-db schema sqlite|postgresql|oracle
       lumora-db template URL PROJEKT [--again]
       lumora-db queue KOLEJKA [list]
       lumora-db queue KOLEJKA resend [--db URL] [--refused]
       lumora-db queue KOLEJKA export PLIK.json|-
       lumora-db import PLIK.json --db URL
każde polecenie przyjmuje też --language en|pl

  init      tworzy tabele i sekwencje wyników i dodaje to, czego brakuje bazie starszej
            wersji (w SQLite i PostgreSQL istniejące obiekty zostają)
  upgrade   dodaje do bazy utworzonej przez wcześniejszą wersję to, co zapisują zapisy tej
            wersji (identyfikator przebiegu, stanowisko, projekt, werdykty i granice
            pomiarów, indeksy), w jednej transakcji; ponowne uruchomienie niczego nie zmienia;
            mówi, co dodało
  schema    wypisuje skrypt dla sqlite, postgresql albo oracle
  template  rejestruje szablon projektu i definicje jego pomiarów i wpisuje numer szablonu
            do projektu (OracleTemplateNr); projekt, który ma już numer, jest rejestrowany
            ponownie tylko z --again
  queue     kolejka stanowiska z zapisami czekającymi na bazę (queue-PORT.db w folderze
            konfiguracji programów): list pokazuje zapisy czekające i odrzucone; resend
            wysyła czekające (do --db URL, inaczej każdy do jego własnej bazy), z --refused
            także odrzucone, gdy ich przyczynę usunięto; export zapisuje wszystkie jako JSON.
            resend potrzebuje kolejki na wyłączność: stanowisko albo lumora-run, które jej
            używa, trzeba najpierw zatrzymać
  import    zapisuje w bazie zapisy z pliku lumora-run --json; zapisu, który baza już ma
            (jego identyfikator przebiegu), nie zapisuje ponownie

URL: sqlite:ŚCIEŻKA | postgresql://user@host:port/db | odbc:DSN=...[;Dialect=oracle]
kody wyjścia: 0 gotowe; 1 niepowodzenie: baza albo plik, których nie można użyć, zapisy
niezapisane albo niewysłane (każdy opisany); 2 błędne argumenty
</translation>
    </message>
    <message>
        <source>lumora-db: schema ready (%1)</source>
        <translation>lumora-db: schemat gotowy (%1)</translation>
    </message>
    <message>
        <source>(nothing was changed)</source>
        <translation>(niczego nie zmieniono)</translation>
    </message>
    <message>
        <source>lumora-db: %1 has this version&apos;s schema already; nothing to add</source>
        <translation>lumora-db: %1 ma już schemat tej wersji; nie ma czego dodać</translation>
    </message>
    <message>
        <source>added %1</source>
        <translation>dodano %1</translation>
    </message>
    <message>
        <source>lumora-db: %1 upgraded (%2 additions)</source>
        <translation>lumora-db: %1 uaktualniona (dodano: %2)</translation>
    </message>
    <message>
        <source>%1: no such project file</source>
        <translation>%1: nie ma takiego pliku projektu</translation>
    </message>
    <message>
        <source>%1: the project cannot be registered: %2</source>
        <translation>%1: nie można zarejestrować projektu: %2</translation>
    </message>
    <message>
        <source>it has no steps</source>
        <translation>nie ma kroków</translation>
    </message>
    <message>
        <source>%1 is registered already as template %2 (OracleTemplateNr); --again registers it anew</source>
        <translation>%1 jest już zarejestrowany jako szablon %2 (OracleTemplateNr); --again rejestruje go ponownie</translation>
    </message>
    <message>
        <source>%1: registered as template %2 with %3 measurement definitions; OracleTemplateNr=%2 written into the project</source>
        <translation>%1: zarejestrowano jako szablon %2 z %3 definicjami pomiarów; OracleTemplateNr=%2 wpisano do projektu</translation>
    </message>
    <message>
        <source>(unreadable record)</source>
        <translation>(nieczytelny zapis)</translation>
    </message>
    <message>
        <source>%1: %2 waiting, %3 refused</source>
        <translation>%1: czeka %2, odrzucone %3</translation>
    </message>
    <message>
        <source>waiting  %1  serial %2  queued %3  for %4  failed sends %5%6</source>
        <translation>czeka  %1  numer %2  w kolejce od %3  do %4  nieudane wysyłki %5%6</translation>
    </message>
    <message>
        <source>the sender&apos;s database</source>
        <translation>baza nadawcy</translation>
    </message>
    <message>
        <source>last error: %1</source>
        <translation>ostatni błąd: %1</translation>
    </message>
    <message>
        <source>refused  %1  serial %2  refused %3  reason: %4</source>
        <translation>odrzucony  %1  numer %2  odrzucony %3  powód: %4</translation>
    </message>
    <message>
        <source>%1: cannot be written: %2</source>
        <translation>%1: nie można zapisać: %2</translation>
    </message>
    <message>
        <source>%1: %2 waiting and %3 refused records written</source>
        <translation>%1: zapisano czekające (%2) i odrzucone (%3) zapisy</translation>
    </message>
    <message>
        <source>a database URL with a password is not used: %1</source>
        <translation>adres bazy z hasłem nie jest używany: %1</translation>
    </message>
    <message>
        <source>record %1 (serial %2) still waits: %3</source>
        <translation>zapis %1 (numer %2) nadal czeka: %3</translation>
    </message>
    <message>
        <source>it names no database: give --db URL</source>
        <translation>nie wskazuje bazy danych: podaj --db URL</translation>
    </message>
    <message>
        <source>record %1 (serial %2) refused: %3</source>
        <translation>zapis %1 (numer %2) odrzucony: %3</translation>
    </message>
    <message>
        <source>%1: %2 sent, %3 waiting, %4 refused</source>
        <translation>%1: wysłane %2, czeka %3, odrzucone %4</translation>
    </message>
    <message>
        <source>%1: no such queue file</source>
        <translation>%1: nie ma takiego pliku kolejki</translation>
    </message>
    <message>
        <source>%1: cannot be read: %2</source>
        <translation>%1: nie można odczytać: %2</translation>
    </message>
    <message>
        <source>%1: not the JSON results of lumora-run (%2)</source>
        <translation>%1: to nie są wyniki JSON programu lumora-run (%2)</translation>
    </message>
    <message>
        <source>no &quot;runs&quot; of lumora-run</source>
        <translation>brak &quot;runs&quot; programu lumora-run</translation>
    </message>
    <message>
        <source>run %1 (serial %2)</source>
        <translation>przebieg %1 (numer %2)</translation>
    </message>
    <message>
        <source>%1: %2, no record</source>
        <translation>%1: %2, bez zapisu</translation>
    </message>
    <message>
        <source>%1: the record cannot be read: %2</source>
        <translation>%1: nie można odczytać zapisu: %2</translation>
    </message>
    <message>
        <source>%1: in the database already</source>
        <translation>%1: już jest w bazie</translation>
    </message>
    <message>
        <source>%1: stored</source>
        <translation>%1: zapisano</translation>
    </message>
    <message>
        <source>lumora-db: %1 stored, %2 in the database already, %3 without a record, %4 not stored</source>
        <translation>lumora-db: zapisano %1, już w bazie %2, bez zapisu %3, niezapisane %4</translation>
    </message>
    <message>
        <source>unknown server %1</source>
        <translation>nieznany serwer %1</translation>
    </message>
</context>
<context>
    <name>LumoraPorts</name>
    <message>
        <source>usage: lumora-ports [options]

Lists the serial ports of this machine: USB adapters (ttyUSB, ttyACM) and UARTs (ttyS with
a chip behind them), each with its stable names (/dev/serial/by-id/..., by-path/...), USB
ids, maker, product and serial number, driver, latency timer, whether you can open it (and
what to do when not), the COM name that maps to it and who has it open.

  --all         also ttyS without a chip, and every COM name ($LUMORA_COMn, the ports file)
                that leads elsewhere: pseudo-terminals (simulators), other devices, nothing
  --port P      this port only: COM1..COM256 or a device path
  --probe       open each port and ask &quot;*IDN?&quot;; prints the identity that answered. A port
                that another program has open, or the kernel&apos;s console, is left alone
  --baud N      the probe&apos;s line speed (9600): 110..256000
  --timeout MS  how long the probe waits for an answer (1000)
  --language L  the language of the program&apos;s texts: en or pl (default: the Language
                setting of [Programs], else the system&apos;s locale)
  -h, --help    this text
  -v, --version the program&apos;s version

COM names map through $LUMORA_COMn, else the lines &quot;COMn=PATH&quot; of the ports file, else
/dev/ttyS(n-1); put a port&apos;s by-id name in the ports file: it stays with the adapter
whichever USB socket it is in and whatever order the adapters were plugged in.

exit codes: 0 listed; 1 nothing to list from, or the --port port is not there; 2 a bad option
</source>
        <translation>użycie: lumora-ports [opcje]

Wypisuje porty szeregowe tego komputera: adaptery USB (ttyUSB, ttyACM) i układy UART (ttyS
z układem za nimi), każdy z jego stałymi nazwami (/dev/serial/by-id/..., by-path/...),
identyfikatorami USB, producentem, produktem i numerem seryjnym, sterownikiem, licznikiem
opóźnienia (latency timer), informacją, czy możesz go otworzyć (a jeśli nie, co zrobić),
nazwą COM, która do niego prowadzi, i tym, kto go ma otwartego.

  --all         także ttyS bez układu i każda nazwa COM ($LUMORA_COMn, plik portów), która
                prowadzi gdzie indziej: pseudoterminale (symulatory), inne urządzenia, nic
  --port P      tylko ten port: COM1..COM256 lub ścieżka urządzenia
  --probe       otwórz każdy port i zapytaj &quot;*IDN?&quot;; wypisuje identyfikację, która
                odpowiedziała. Port otwarty przez inny program i konsola jądra
                pozostają nietknięte
  --baud N      prędkość linii dla zapytania (9600): 110..256000
  --timeout MS  jak długo czekać na odpowiedź na zapytanie (1000)
  --language J  język tekstów programu: en lub pl (domyślnie: ustawienie Language
                w [Programs], inaczej ustawienia regionalne systemu)
  -h, --help    ten tekst
  -v, --version wersja programu

Nazwy COM prowadzą przez $LUMORA_COMn, inaczej przez wiersze &quot;COMn=ŚCIEŻKA&quot; pliku portów,
inaczej do /dev/ttyS(n-1); wpisz do pliku portów nazwę by-id portu: zostaje przy adapterze
bez względu na to, w którym gnieździe USB jest i w jakiej kolejności podłączono adaptery.

kody wyjścia: 0 wypisano; 1 brak źródła do wypisania albo portu z --port nie ma; 2 błędna
opcja
</translation>
    </message>
    <message>
        <source> (no UART behind it)</source>
        <translation> (bez układu UART)</translation>
    </message>
    <message>
        <source> (pseudo-terminal)</source>
        <translation> (pseudoterminal)</translation>
    </message>
    <message>
        <source> (not a serial adapter)</source>
        <translation> (to nie jest adapter szeregowy)</translation>
    </message>
    <message>
        <source> (missing)</source>
        <translation> (brak)</translation>
    </message>
    <message>
        <source>(pid %1)</source>
        <translation>(pid %1)</translation>
    </message>
    <message>
        <source>not asked: %1</source>
        <translation>nie zapytano: %1</translation>
    </message>
    <message>
        <source>the port is not there</source>
        <translation>portu nie ma</translation>
    </message>
    <message>
        <source>no UART behind it</source>
        <translation>brak układu UART</translation>
    </message>
    <message>
        <source>not a serial port</source>
        <translation>to nie jest port szeregowy</translation>
    </message>
    <message>
        <source>the kernel&apos;s console</source>
        <translation>konsola jądra</translation>
    </message>
    <message>
        <source>not a device</source>
        <translation>to nie jest urządzenie</translation>
    </message>
    <message>
        <source>%1 is not device %2:%3</source>
        <translation>%1 to nie urządzenie %2:%3</translation>
    </message>
    <message>
        <source>open in %1</source>
        <translation>otwarty w %1</translation>
    </message>
    <message>
        <source>no answer at %1 baud</source>
        <translation>brak odpowiedzi przy %1 bodów</translation>
    </message>
    <message>
        <source>[low latency %1]</source>
        <translation>[niskie opóźnienie: %1]</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>numer seryjny %1</translation>
    </message>
    <message>
        <source>interface %1</source>
        <translation>interfejs %1</translation>
    </message>
    <message>
        <source>device</source>
        <translation>urządzenie</translation>
    </message>
    <message>
        <source>driver</source>
        <translation>sterownik</translation>
    </message>
    <message>
        <source>console</source>
        <translation>konsola</translation>
    </message>
    <message>
        <source>the kernel writes its console here</source>
        <translation>tu pisze konsola jądra</translation>
    </message>
    <message>
        <source>latency timer</source>
        <translation>licznik opóźnienia</translation>
    </message>
    <message>
        <source>%1 ms (Lumora asks for 1 ms while it has the port open)</source>
        <translation>%1 ms (Lumora ustawia 1 ms, dopóki ma port otwarty)</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>access</source>
        <translation>dostęp</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>tak</translation>
    </message>
    <message>
        <source>no: %1</source>
        <translation>nie: %1</translation>
    </message>
    <message>
        <source>none (to map one, add a line &quot;%1&quot; to %2)</source>
        <translation>brak (aby przypisać, dodaj wiersz &quot;%1&quot; do %2)</translation>
    </message>
    <message>
        <source>in use by</source>
        <translation>używany przez</translation>
    </message>
    <message>
        <source>identity</source>
        <translation>identyfikacja</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message>
        <source>--port: %1 is not a port (COM1..COM256 or a device path)</source>
        <translation>--port: %1 nie jest portem (COM1..COM256 lub ścieżka urządzenia)</translation>
    </message>
    <message>
        <source>--timeout: %1 is not 1..600000 ms</source>
        <translation>--timeout: %1 nie mieści się w 1..600000 ms</translation>
    </message>
    <message>
        <source>--baud: %1 is not a line speed (110 300 600 1200 2400 4800 9600 14400 19200 38400 56000 57600 115200 128000 230400 256000)</source>
        <translation>--baud: %1 nie jest prędkością linii (110 300 600 1200 2400 4800 9600 14400 19200 38400 56000 57600 115200 128000 230400 256000)</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 nie przyjmuje wartości</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>nieznana opcja %1</translation>
    </message>
    <message>
        <source>unknown argument %1</source>
        <translation>nieznany argument %1</translation>
    </message>
    <message>
        <source>no %1/class/tty: nothing to list from</source>
        <translation>brak %1/class/tty: nie ma skąd wypisać portów</translation>
    </message>
    <message>
        <source>nothing at %1</source>
        <translation>nic nie ma pod %1</translation>
    </message>
    <message>
        <source>%1 is not a serial port of this machine</source>
        <translation>%1 nie jest portem szeregowym tego komputera</translation>
    </message>
    <message>
        <source>no serial ports</source>
        <translation>brak portów szeregowych</translation>
    </message>
    <message>
        <source>no serial ports (--all also shows ttyS without a chip and the COM names that lead elsewhere)</source>
        <translation>brak portów szeregowych (--all pokazuje też ttyS bez układu i nazwy COM, które prowadzą gdzie indziej)</translation>
    </message>
</context>
<context>
    <name>LumoraResults</name>
    <message>
        <source>usage: lumora-results serve --db URL [--listen [ADDRESS:]PORT]
       lumora-results export --db URL --html FOLDER [--period today|7d|30d|all]
                             [--from yyyy-mm-dd] [--to yyyy-mm-dd]
every command also takes --language en|pl

  serve   answers the pages in the browser: overview (yields per project, station and
          day), failure Pareto, measurement capability, runs and each run; every table
          also as CSV. Listens on 127.0.0.1:8080 unless told otherwise (a port alone:
          on 127.0.0.1; port 0: any free one); says where on its first line. Reads only:
          the database is never changed
  export  writes the same pages for the period (default 30d) into FOLDER, index.html first

URL: sqlite:PATH | postgresql://user@host:port/db | odbc:DSN=...
a password goes in PGPASSWORD, ~/.pgpass or the DSN, never in the URL
exit codes: 0 done; 1 failed: the database or the folder cannot be used; 2 wrong arguments
</source>
        <translation>użycie: lumora-results serve --db URL [--listen [ADRES:]PORT]
        lumora-results export --db URL --html FOLDER [--period today|7d|30d|all]
                              [--from rrrr-mm-dd] [--to rrrr-mm-dd]
każde polecenie przyjmuje też --language en|pl

  serve   podaje strony w przeglądarce: przegląd (uzysk według projektu, stanowiska
          i dnia), Pareto błędów, zdolność pomiaru, przebiegi i każdy przebieg z osobna;
          każdą tabelę także jako CSV. Słucha na 127.0.0.1:8080, chyba że podano inaczej
          (sam port: na 127.0.0.1; port 0: dowolny wolny); pierwszy wiersz mówi gdzie.
          Tylko czyta: baza nigdy nie jest zmieniana
  export  zapisuje te same strony za okres (domyślnie 30d) do FOLDERU, najpierw index.html

URL: sqlite:ŚCIEŻKA | postgresql://użytkownik@host:port/baza | odbc:DSN=...
hasło podaje się w PGPASSWORD, ~/.pgpass lub DSN, nigdy w URL
kody wyjścia: 0 gotowe; 1 błąd: nie można użyć bazy lub folderu; 2 złe argumenty
</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>nie podano polecenia</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>nieznane polecenie %1</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>nieznana opcja %1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message>
        <source>%1 does not go with %2</source>
        <translation>%1 nie pasuje do %2</translation>
    </message>
    <message>
        <source>%1 needs --db URL</source>
        <translation>%1 wymaga --db URL</translation>
    </message>
    <message>
        <source>the URL holds a password, which others could read in the process list: give it through PGPASSWORD, ~/.pgpass or the DSN</source>
        <translation>URL zawiera hasło, które inni mogliby odczytać z listy procesów: podaj je przez PGPASSWORD, ~/.pgpass lub DSN</translation>
    </message>
    <message>
        <source>export needs --html FOLDER</source>
        <translation>export wymaga --html FOLDER</translation>
    </message>
    <message>
        <source>%1 (lumora-results --help tells the options)</source>
        <translation>%1 (opcje podaje lumora-results --help)</translation>
    </message>
    <message>
        <source>--listen needs ADDRESS:PORT (such as 127.0.0.1:8080), not %1</source>
        <translation>--listen wymaga ADRES:PORT (np. 127.0.0.1:8080), a nie %1</translation>
    </message>
    <message>
        <source>the database %1 cannot be read: %2</source>
        <translation>nie można czytać bazy %1: %2</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>nie można zapisać %1</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) written to %1</source>
        <translation>
            <numerusform>Zapisano %n plik do %1</numerusform>
            <numerusform>Zapisano %n pliki do %1</numerusform>
            <numerusform>Zapisano %n plików do %1</numerusform>
        </translation>
    </message>
    <message>
        <source>the export stopped at its limit of files: choose a shorter period</source>
        <translation>eksport zatrzymał się na limicie plików: wybierz krótszy okres</translation>
    </message>
    <message>
        <source>cannot listen on %1</source>
        <translation>nie można słuchać na %1</translation>
    </message>
    <message>
        <source>serving http://%1:%2/ (read-only; Ctrl-C ends)</source>
        <translation>strony pod http://%1:%2/ (tylko odczyt; Ctrl-C kończy)</translation>
    </message>
    <message>
        <source>unknown parameter &quot;%1&quot;</source>
        <translation>nieznany parametr &quot;%1&quot;</translation>
    </message>
    <message>
        <source>the parameter &quot;%1&quot; is given twice</source>
        <translation>parametr &quot;%1&quot; podano dwa razy</translation>
    </message>
    <message>
        <source>the parameter &quot;%1&quot; must be a whole number from %2 to %3, not &quot;%4&quot;</source>
        <translation>parametr &quot;%1&quot; musi być liczbą całkowitą od %2 do %3, a nie &quot;%4&quot;</translation>
    </message>
    <message>
        <source>the parameter &quot;%1&quot; must be a date yyyy-mm-dd, not &quot;%2&quot;</source>
        <translation>parametr &quot;%1&quot; musi być datą rrrr-mm-dd, a nie &quot;%2&quot;</translation>
    </message>
    <message>
        <source>the period&apos;s start %1 is after its end %2</source>
        <translation>początek okresu %1 jest po jego końcu %2</translation>
    </message>
    <message>
        <source>the parameter &quot;period&quot; must be today, 7d, 30d, all or range, not &quot;%1&quot;</source>
        <translation>parametr &quot;period&quot; musi być today, 7d, 30d, all lub range, a nie &quot;%1&quot;</translation>
    </message>
    <message>
        <source>from and to go only with period=range</source>
        <translation>from i to idą tylko z period=range</translation>
    </message>
    <message>
        <source>all records</source>
        <translation>wszystkie rekordy</translation>
    </message>
    <message>
        <source>the first record</source>
        <translation>pierwszego rekordu</translation>
    </message>
    <message>
        <source>the last record</source>
        <translation>ostatniego rekordu</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>od %1 do %2</translation>
    </message>
    <message>
        <source>(no project)</source>
        <translation>(bez projektu)</translation>
    </message>
    <message>
        <source>(no station)</source>
        <translation>(bez stanowiska)</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Okres</translation>
    </message>
    <message>
        <source>today</source>
        <translation>dziś</translation>
    </message>
    <message>
        <source>7 days</source>
        <translation>7 dni</translation>
    </message>
    <message>
        <source>30 days</source>
        <translation>30 dni</translation>
    </message>
    <message>
        <source>all</source>
        <translation>wszystko</translation>
    </message>
    <message>
        <source>from–to</source>
        <translation>od–do</translation>
    </message>
    <message>
        <source>from</source>
        <translation>od</translation>
    </message>
    <message>
        <source>to</source>
        <translation>do</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Pokaż</translation>
    </message>
    <message>
        <source>Runs</source>
        <translation>Przebiegi</translation>
    </message>
    <message>
        <source>Passed runs</source>
        <translation>Przebiegi poprawne</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Sztuki</translation>
    </message>
    <message>
        <source>First-pass yield %</source>
        <translation>Uzysk za pierwszym razem %</translation>
    </message>
    <message>
        <source>Final yield %</source>
        <translation>Uzysk końcowy %</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Przegląd</translation>
    </message>
    <message>
        <source>Per project</source>
        <translation>Według projektu</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Failure Pareto</source>
        <translation>Pareto błędów</translation>
    </message>
    <message>
        <source>Measurements</source>
        <translation>Pomiary</translation>
    </message>
    <message>
        <source>No runs in the period.</source>
        <translation>Brak przebiegów w okresie.</translation>
    </message>
    <message>
        <source>Pareto</source>
        <translation>Pareto</translation>
    </message>
    <message>
        <source>Per station</source>
        <translation>Według stanowiska</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Stanowisko</translation>
    </message>
    <message>
        <source>Daily trend</source>
        <translation>Trend dzienny</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>Dzień</translation>
    </message>
    <message>
        <source>%1 runs in the period.</source>
        <translation>Przebiegi w okresie: %1.</translation>
    </message>
    <message>
        <source>Runs and first-pass yield per day</source>
        <translation>Przebiegi i uzysk za pierwszym razem według dnia</translation>
    </message>
    <message>
        <source>runs</source>
        <translation>przebiegi</translation>
    </message>
    <message>
        <source>first-pass yield</source>
        <translation>uzysk za pierwszym razem</translation>
    </message>
    <message>
        <source>the parameter &quot;project&quot; is missing</source>
        <translation>brak parametru &quot;project&quot;</translation>
    </message>
    <message>
        <source>numeric</source>
        <translation>liczbowy</translation>
    </message>
    <message>
        <source>text</source>
        <translation>tekstowy</translation>
    </message>
    <message>
        <source>Failure Pareto: %1</source>
        <translation>Pareto błędów: %1</translation>
    </message>
    <message>
        <source>This database stores no verdicts of measurements: lumora-db upgrade adds them for the records to come.</source>
        <translation>Ta baza nie przechowuje werdyktów pomiarów: lumora-db upgrade dodaje je dla kolejnych rekordów.</translation>
    </message>
    <message>
        <source>Failures by step</source>
        <translation>Błędy według kroku</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Krok</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Nazwa</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Przyrząd</translation>
    </message>
    <message>
        <source>Failures</source>
        <translation>Błędy</translation>
    </message>
    <message>
        <source>Share %</source>
        <translation>Udział %</translation>
    </message>
    <message>
        <source>Cumulative %</source>
        <translation>Narastająco %</translation>
    </message>
    <message>
        <source>No failed measurements in the period.</source>
        <translation>Brak błędnych pomiarów w okresie.</translation>
    </message>
    <message>
        <source>step %1</source>
        <translation>krok %1</translation>
    </message>
    <message>
        <source>%1 failed measurements in the period.</source>
        <translation>Błędne pomiary w okresie: %1.</translation>
    </message>
    <message>
        <source>failures</source>
        <translation>błędy</translation>
    </message>
    <message>
        <source>cumulative share</source>
        <translation>udział narastająco</translation>
    </message>
    <message>
        <source>Histogram of the values</source>
        <translation>Histogram wartości</translation>
    </message>
    <message>
        <source>min %1</source>
        <translation>min %1</translation>
    </message>
    <message>
        <source>max %1</source>
        <translation>maks %1</translation>
    </message>
    <message>
        <source>The values in the order of the runs</source>
        <translation>Wartości w kolejności przebiegów</translation>
    </message>
    <message>
        <source>Measurements: %1</source>
        <translation>Pomiary: %1</translation>
    </message>
    <message>
        <source>Numeric steps</source>
        <translation>Kroki liczbowe</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Jednostka</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Wartości</translation>
    </message>
    <message>
        <source>No numeric values in the period.</source>
        <translation>Brak wartości liczbowych w okresie.</translation>
    </message>
    <message>
        <source>step %1, %2</source>
        <translation>krok %1, %2</translation>
    </message>
    <message>
        <source>Measurement: %1, %2</source>
        <translation>Pomiar: %1, %2</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statystyki</translation>
    </message>
    <message>
        <source>Figure</source>
        <translation>Wielkość</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wartość</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>Liczba</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Średnia</translation>
    </message>
    <message>
        <source>Standard deviation</source>
        <translation>Odchylenie standardowe</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maksimum</translation>
    </message>
    <message>
        <source>Lower limit</source>
        <translation>Granica dolna</translation>
    </message>
    <message>
        <source>Upper limit</source>
        <translation>Granica górna</translation>
    </message>
    <message>
        <source>Cp</source>
        <translation>Cp</translation>
    </message>
    <message>
        <source>Cpk</source>
        <translation>Cpk</translation>
    </message>
    <message>
        <source>Outside the limits</source>
        <translation>Poza granicami</translation>
    </message>
    <message>
        <source>The limits changed in the period: Cp and Cpk use the latest ones; each value is judged against its own record&apos;s limits.</source>
        <translation>Granice zmieniły się w okresie: Cp i Cpk liczone są z najnowszych; każda wartość oceniana jest według granic własnego rekordu.</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>Run chart</source>
        <translation>Wykres przebiegu</translation>
    </message>
    <message>
        <source>The last %1 values.</source>
        <translation>Ostatnie wartości: %1.</translation>
    </message>
    <message>
        <source>Values outside the limits</source>
        <translation>Wartości poza granicami</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Przebieg</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Początek</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Numer seryjny</translation>
    </message>
    <message>
        <source>No value outside the limits.</source>
        <translation>Żadna wartość nie wyszła poza granice.</translation>
    </message>
    <message>
        <source>(the last %1)</source>
        <translation>(ostatnie: %1)</translation>
    </message>
    <message>
        <source>passed</source>
        <translation>poprawny</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>błędny</translation>
    </message>
    <message>
        <source>the parameter &quot;verdict&quot; must be pass or fail, not &quot;%1&quot;</source>
        <translation>parametr &quot;verdict&quot; musi być pass lub fail, a nie &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Werdykt</translation>
    </message>
    <message>
        <source>any</source>
        <translation>dowolny</translation>
    </message>
    <message>
        <source>%1 runs, %2.</source>
        <translation>Przebiegi: %1, %2.</translation>
    </message>
    <message>
        <source>Only the runs in which step %1 failed.</source>
        <translation>Tylko przebiegi, w których krok %1 był błędny.</translation>
    </message>
    <message>
        <source>Duration s</source>
        <translation>Czas s</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>Wersja sprzętu</translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation>Kontroler</translation>
    </message>
    <message>
        <source>No runs match.</source>
        <translation>Żaden przebieg nie pasuje.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Strona %1 z %2</translation>
    </message>
    <message>
        <source>previous</source>
        <translation>poprzednia</translation>
    </message>
    <message>
        <source>next</source>
        <translation>następna</translation>
    </message>
    <message>
        <source>the parameter &quot;id&quot; is missing</source>
        <translation>brak parametru &quot;id&quot;</translation>
    </message>
    <message>
        <source>There is no run %1.</source>
        <translation>Nie ma przebiegu %1.</translation>
    </message>
    <message>
        <source>Run %1: %2</source>
        <translation>Przebieg %1: %2</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Pole</translation>
    </message>
    <message>
        <source>Run id</source>
        <translation>Identyfikator przebiegu</translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation>Nadzorujący</translation>
    </message>
    <message>
        <source>Project hash</source>
        <translation>Skrót projektu</translation>
    </message>
    <message>
        <source>Template</source>
        <translation>Szablon</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Wynik</translation>
    </message>
    <message>
        <source>The record holds no measurements.</source>
        <translation>Rekord nie zawiera pomiarów.</translation>
    </message>
    <message>
        <source>station error</source>
        <translation>błąd stanowiska</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>przerwany</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>en</source>
        <translation>pl</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nie znaleziono</translation>
    </message>
    <message>
        <source>There is no page %1.</source>
        <translation>Nie ma strony %1.</translation>
    </message>
    <message>
        <source>table goes only with format=csv</source>
        <translation>table idzie tylko z format=csv</translation>
    </message>
    <message>
        <source>the parameter &quot;format&quot; must be html or csv, not &quot;%1&quot;</source>
        <translation>parametr &quot;format&quot; musi być html lub csv, a nie &quot;%1&quot;</translation>
    </message>
    <message>
        <source>the parameter &quot;table&quot; must name one of this page&apos;s tables (%1), not &quot;%2&quot;</source>
        <translation>parametr &quot;table&quot; musi wskazywać jedną z tabel tej strony (%1), a nie &quot;%2&quot;</translation>
    </message>
    <message>
        <source>Bad request</source>
        <translation>Błędne żądanie</translation>
    </message>
    <message>
        <source>The result database did not answer</source>
        <translation>Baza wyników nie odpowiedziała</translation>
    </message>
    <message>
        <source>Per day</source>
        <translation>Według dnia</translation>
    </message>
</context>
<context>
    <name>LumoraRun</name>
    <message>
        <source>is a folder</source>
        <translation>jest folderem</translation>
    </message>
    <message>
        <source>its folder %1 does not exist</source>
        <translation>jego folder %1 nie istnieje</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 nie jest folderem</translation>
    </message>
    <message>
        <source>cannot be written: %1</source>
        <translation>nie można go zapisać: %1</translation>
    </message>
    <message>
        <source>its folder %1 cannot be written: %2</source>
        <translation>w jego folderze %1 nie można zapisywać: %2</translation>
    </message>
    <message>
        <source>usage: lumora-run PROJECT [options]
       lumora-run --check PROJECT [--voices DIR]

Runs a test project (.kvt) or template (.tkvt) on the tester and prints one line per step
(index, verdict, type, title, value and range where the step has them, the instrument&apos;s
identity, and why a step failed) and a summary line. Before each run the tester&apos;s line is
opened again if it went away and the tester must answer; a run the station could not judge
(the tester, an instrument or a file it needs failed) ends ERROR and is not saved.

Before anything is sent the project is checked: a step that would not run or would run
as another type, a value that is not a number or that the step would change, limits that
cross, a file a step needs that is missing. Every finding is printed (FILE: [SECTION] KEY:
error|warning: TEXT (RULE)); a project with an error is not run.

  --check           only check the project and print the findings, without a tester
                    (exit 0: no error, 6: errors; warnings are printed either way)
  --port P          the tester&apos;s line: COM1..COM256 (default COM1) or a device path;
                    COMn is $LUMORA_COMn, else the line &quot;COMn=PATH&quot; of
                    ~/.config/lumora/ports, else /dev/ttyS(n-1)
  --serial SN       the unit&apos;s serial number      } asked on the terminal when the
  --inspector NAME  the inspector                 } project wants them and they are
  --acceptor NAME   the acceptor                  } not given; no terminal: refused
  --hardware-version V
                    the unit&apos;s hardware version for the record (default: the project&apos;s)
                    These four, given or answered, must fit the record&apos;s field: its length,
                    printable Windows-1250 characters, not only blanks; a wrong answer is
                    asked again, a wrong option refused before the tester hears a line
  --yes             confirm the steps&apos; operator messages (needed without a terminal)
  --keep-going      run every step; without it a failure stops the run when the
                    project says to stop on errors
  --db URL          save each run&apos;s record: sqlite:PATH, postgresql://user@host:port/db,
                    odbc:DSN=...; no password in the URL (PGPASSWORD, ~/.pgpass or the
                    DSN give it); the database must answer and hold the result tables
                    (lumora-db init URL makes them; a new SQLite file gets them at once);
                    each record is first committed to the tester&apos;s queue in the
                    configuration folder (queue-PORT.db, one program per tester)
  --station NAME    the station&apos;s name on each record (default: the StationName
                    setting of the station&apos;s settings, else the host&apos;s name)
  --register-template
                    with --db: a project whose OracleTemplateNr is 0 is registered in
                    the database first (its template and measurement definitions) and
                    the number written into the project file
  --pdf FILE        print the report of the (last) run into a PDF file
  --json FILE       write the results as JSON (one object per run, see
                    lumora-run.schema.json)
  --results FILE    save the project with the (last) run&apos;s results into FILE
                    (before a run each output&apos;s folder must take a new file and an
                    existing one must open for writing)
  --voices DIR      the folder holding the voice-dial words&apos; language folders
                    (English/, Deutsch/, ...; default: beside the program)
  --repeat N        run N times (soak runs); each run&apos;s lines are printed and, with --db,
                    its record saved
  --debug-log DIR   the steps write their debug entries into DIR/Debug.log
  --trace FILE      record the tester&apos;s line into FILE: every byte each way with its
                    time, the line&apos;s speed and mode, and the runs&apos; and steps&apos; markers;
                    lumora-sim replay FILE answers as the recorded tester did
  --language L      the language of the program&apos;s texts: en or pl (default: the
                    Language setting of [Programs], else the system&apos;s locale)
  -h, --help        this text
  -v, --version     the program&apos;s version

Ctrl-C (SIGINT) or SIGTERM cancels: a step&apos;s wait ends at once, the line in progress is
answered or times out, no further step runs, the tester is released, and nothing of the
cancelled run is saved.

exit codes:
  0    every run passed
  1    a run failed: the unit is bad
  2    set-up error (options, project, port, prompts, a value the record cannot hold,
       an output file that cannot be written, a database that does not answer or has
       no result tables); nothing was tested
  3    a record of the series is not in the database: the database refused it (it is
       kept aside in the tester&apos;s queue) or was away (it waits in the queue, and the
       next run with --db on this tester sends it); the series goes on meanwhile
  4    report error (the PDF, JSON or results file could not be written after the run)
  5    station error: the tester, an instrument or a file a step needs failed, so the
       unit was not judged; nothing of that run is saved
  6    the project has errors (each printed); nothing was tested
  130  cancelled
</source>
        <translation>użycie: lumora-run PROJEKT [opcje]
        lumora-run --check PROJEKT [--voices FOLDER]

Uruchamia projekt testu (.kvt) lub szablon (.tkvt) na testerze i wypisuje jeden wiersz na krok
(numer, werdykt, typ, tytuł, wartość i zakres, jeśli krok je ma, identyfikator przyrządu
i przyczynę błędu kroku) oraz wiersz podsumowania. Przed każdym przebiegiem linia testera jest
otwierana ponownie, jeśli zniknęła, a tester musi odpowiedzieć; przebieg, którego stanowisko
nie mogło ocenić (zawiódł tester, przyrząd lub potrzebny plik), kończy się werdyktem ERROR
i nie jest zapisywany.

Zanim cokolwiek zostanie wysłane, projekt jest sprawdzany: krok, który by się nie wykonał albo
wykonałby się jako inny typ, wartość, która nie jest liczbą albo którą krok by zmienił,
granice, które się krzyżują, brakujący plik potrzebny krokowi. Każde spostrzeżenie jest
wypisywane (PLIK: [SEKCJA] KLUCZ: error|warning: TEKST (REGUŁA)); projekt z błędem nie jest
uruchamiany.

  --check           tylko sprawdź projekt i wypisz spostrzeżenia, bez testera
                    (wyjście 0: brak błędów, 6: błędy; ostrzeżenia są wypisywane zawsze)
  --port P          linia testera: COM1..COM256 (domyślnie COM1) lub ścieżka urządzenia;
                    COMn to $LUMORA_COMn, inaczej wiersz &quot;COMn=ŚCIEŻKA&quot; pliku
                    ~/.config/lumora/ports, inaczej /dev/ttyS(n-1)
  --serial NS       numer seryjny wyrobu          } pytane w terminalu, gdy projekt
  --inspector NAZWA sprawdzający                  } ich wymaga, a nie zostały podane;
  --acceptor NAZWA  akceptujący                   } bez terminala: odmowa
  --hardware-version W
                    wersja elektroniki wyrobu do rekordu (domyślnie: z projektu)
                    Te cztery wartości, podane lub wpisane, muszą zmieścić się w polu rekordu:
                    jego długość, drukowalne znaki Windows-1250, nie same odstępy; o błędną
                    odpowiedź program pyta ponownie, błędna opcja jest odrzucana, zanim tester
                    usłyszy jakikolwiek wiersz
  --yes             potwierdzaj komunikaty kroków dla operatora (wymagane bez terminala)
  --keep-going      wykonaj wszystkie kroki; bez tej opcji błąd zatrzymuje przebieg, gdy
                    projekt każe zatrzymać się na błędach
  --db URL          zapisuj rekord każdego przebiegu: sqlite:ŚCIEŻKA,
                    postgresql://użytkownik@host:port/baza, odbc:DSN=...; bez hasła w URL
                    (podają je PGPASSWORD, ~/.pgpass lub DSN); baza danych musi odpowiadać
                    i zawierać tabele wyników (tworzy je lumora-db init URL; nowy plik SQLite
                    dostaje je od razu); każdy rekord jest najpierw zatwierdzany w kolejce
                    testera w folderze konfiguracji (queue-PORT.db, jeden program na tester)
  --station NAZWA   nazwa stanowiska w każdym rekordzie (domyślnie: ustawienie StationName
                    w ustawieniach stanowiska, inaczej nazwa komputera)
  --register-template
                    z --db: projekt, którego OracleTemplateNr wynosi 0, jest najpierw
                    rejestrowany w bazie danych (jego szablon i definicje pomiarów), a numer
                    zapisywany w pliku projektu
  --pdf PLIK        wydrukuj raport (ostatniego) przebiegu do pliku PDF
  --json PLIK       zapisz wyniki w formacie JSON (jeden obiekt na przebieg, zob.
                    lumora-run.schema.json)
  --results PLIK    zapisz projekt z wynikami (ostatniego) przebiegu do PLIKU
                    (przed przebiegiem folder każdego wyniku musi przyjąć nowy plik,
                    a istniejący plik musi dać się otworzyć do zapisu)
  --voices FOLDER   folder z folderami językowymi słów wybierania głosowego
                    (English/, Deutsch/, ...; domyślnie: obok programu)
  --repeat N        uruchom N razy (przebiegi długotrwałe); wiersze każdego przebiegu są
                    wypisywane, a z --db zapisywany jest jego rekord
  --debug-log FOLDER
                    kroki zapisują swoje wpisy debugowania do FOLDER/Debug.log
  --trace PLIK      nagraj linię testera do PLIKU: każdy bajt w obie strony z jego
                    czasem, prędkość i tryb linii oraz znaczniki przebiegów i kroków;
                    lumora-sim replay PLIK odpowiada tak, jak nagrany tester
  --language J      język tekstów programu: en lub pl (domyślnie: ustawienie Language
                    w [Programs], inaczej ustawienia regionalne systemu)
  -h, --help        ten tekst
  -v, --version     wersja programu

Ctrl-C (SIGINT) lub SIGTERM przerywa: oczekiwanie kroku kończy się od razu, bieżący wiersz
dostaje odpowiedź lub jej czas mija, żaden następny krok się nie wykonuje, tester jest
zwalniany i nic z przerwanego przebiegu nie zostaje zapisane.

kody wyjścia:
  0    wszystkie przebiegi zakończone wynikiem poprawnym
  1    przebieg zakończony błędem: wyrób jest wadliwy
  2    błąd przygotowania (opcje, projekt, port, pytania, wartość, której rekord nie
       pomieści, plik wyników, którego nie można zapisać, baza danych, która nie
       odpowiada albo nie ma tabel wyników); niczego nie testowano
  3    rekordu z serii nie ma w bazie danych: baza go odrzuciła (jest przechowywany
       osobno w kolejce testera) albo była niedostępna (czeka w kolejce i wyśle go
       następne uruchomienie z --db na tym testerze); seria toczy się dalej
  4    błąd wyników (nie udało się zapisać pliku PDF, JSON lub wyników po przebiegu)
  5    błąd stanowiska: zawiódł tester, przyrząd lub plik potrzebny krokowi, więc
       wyrób nie został oceniony; nic z tego przebiegu nie zostaje zapisane
  6    projekt zawiera błędy (każdy wypisany); niczego nie testowano
  130  przerwano
</translation>
    </message>
    <message>
        <source>one project only: %1</source>
        <translation>można podać tylko jeden projekt: %1</translation>
    </message>
    <message>
        <source>an empty project name</source>
        <translation>pusta nazwa projektu</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 nie przyjmuje wartości</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>nieznana opcja %1</translation>
    </message>
    <message>
        <source>--repeat needs a count from 1 to 1000000: %1</source>
        <translation>--repeat wymaga liczby od 1 do 1000000: %1</translation>
    </message>
    <message>
        <source>no project given</source>
        <translation>nie podano projektu</translation>
    </message>
    <message>
        <source>--port needs a port name</source>
        <translation>--port wymaga nazwy portu</translation>
    </message>
    <message>
        <source>an empty file or URL after an option</source>
        <translation>pusta nazwa pliku lub adres URL po opcji</translation>
    </message>
    <message>
        <source>--station: %1</source>
        <translation>--station: %1</translation>
    </message>
    <message>
        <source>--register-template needs --db</source>
        <translation>--register-template wymaga --db</translation>
    </message>
    <message>
        <source>the database URL holds a password, which the process list would show: give it through PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data source instead</source>
        <translation>adres URL bazy danych zawiera hasło, które byłoby widoczne na liście procesów: podaj je przez PGPASSWORD lub ~/.pgpass (PostgreSQL) albo w źródle danych ODBC</translation>
    </message>
    <message>
        <source>message %1 (confirmed by --yes)</source>
        <translation>komunikat %1 (potwierdzony opcją --yes)</translation>
    </message>
    <message>
        <source>the step&apos;s operator message &quot;%1&quot; needs a person: run on a terminal or confirm messages with --yes</source>
        <translation>komunikat kroku dla operatora „%1” wymaga obecności człowieka: uruchom program w terminalu albo potwierdzaj komunikaty opcją --yes</translation>
    </message>
    <message>
        <source>[Enter: yes/OK, n: no/cancel]</source>
        <translation>[Enter: tak/OK, n: nie/anuluj]</translation>
    </message>
    <message>
        <source>the question &quot;%1&quot; needs a person: run on a terminal</source>
        <translation>pytanie „%1” wymaga obecności człowieka: uruchom program w terminalu</translation>
    </message>
    <message>
        <source>serial number</source>
        <translation>numer seryjny</translation>
    </message>
    <message>
        <source>the project asks for the serial number: give --serial (no terminal to ask on)</source>
        <translation>projekt wymaga numeru seryjnego: podaj --serial (brak terminala, w którym można zadać pytanie)</translation>
    </message>
    <message>
        <source>the serial number was not given</source>
        <translation>nie podano numeru seryjnego</translation>
    </message>
    <message>
        <source>inspector</source>
        <translation>sprawdzający</translation>
    </message>
    <message>
        <source>the project asks for the inspector: give --inspector (no terminal to ask on)</source>
        <translation>projekt wymaga sprawdzającego: podaj --inspector (brak terminala, w którym można zadać pytanie)</translation>
    </message>
    <message>
        <source>the inspector was not given</source>
        <translation>nie podano sprawdzającego</translation>
    </message>
    <message>
        <source>acceptor</source>
        <translation>akceptujący</translation>
    </message>
    <message>
        <source>the project asks for the acceptor: give --acceptor (no terminal to ask on)</source>
        <translation>projekt wymaga akceptującego: podaj --acceptor (brak terminala, w którym można zadać pytanie)</translation>
    </message>
    <message>
        <source>the acceptor was not given</source>
        <translation>nie podano akceptującego</translation>
    </message>
    <message>
        <source>hardware version</source>
        <translation>wersja elektroniki</translation>
    </message>
    <message>
        <source>the project asks for the hardware version: give --hardware-version (no terminal to ask on)</source>
        <translation>projekt wymaga wersji elektroniki: podaj --hardware-version (brak terminala, w którym można zadać pytanie)</translation>
    </message>
    <message>
        <source>the hardware version was not given</source>
        <translation>nie podano wersji elektroniki</translation>
    </message>
    <message>
        <source>clean</source>
        <translation>bez uwag</translation>
    </message>
    <message numerus="yes">
        <source>%n error(s)</source>
        <translation>
            <numerusform>%n błąd</numerusform>
            <numerusform>%n błędy</numerusform>
            <numerusform>%n błędów</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n warning(s)</source>
        <translation>
            <numerusform>%n ostrzeżenie</numerusform>
            <numerusform>%n ostrzeżenia</numerusform>
            <numerusform>%n ostrzeżeń</numerusform>
        </translation>
    </message>
    <message>
        <source>cancelled before run %1</source>
        <translation>przerwano przed przebiegiem %1</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1: nie ma takiego pliku</translation>
    </message>
    <message>
        <source>%1: cannot be read</source>
        <translation>%1: nie można odczytać pliku</translation>
    </message>
    <message>
        <source>%1: the project has errors (above); nothing was tested</source>
        <translation>%1: projekt zawiera błędy (wypisane powyżej); niczego nie testowano</translation>
    </message>
    <message>
        <source>%1: not a project with steps</source>
        <translation>%1: to nie jest projekt z krokami</translation>
    </message>
    <message>
        <source>%1: not a project with steps (%2)</source>
        <translation>%1: to nie jest projekt z krokami (%2)</translation>
    </message>
    <message>
        <source>%1: the project names no hardware version, which the database record needs: give --hardware-version</source>
        <translation>%1: projekt nie podaje wersji elektroniki, której wymaga rekord bazy danych: podaj --hardware-version</translation>
    </message>
    <message>
        <source>%1: the project does not ask for the serial number, which the database record needs: give --serial</source>
        <translation>%1: projekt nie pyta o numer seryjny, którego wymaga rekord bazy danych: podaj --serial</translation>
    </message>
    <message>
        <source>%1: the project&apos;s value: %2: give %3</source>
        <translation>%1: wartość zapisana w projekcie: %2: podaj %3</translation>
    </message>
    <message>
        <source>%1: the debug log&apos;s folder cannot be written</source>
        <translation>%1: w folderze dziennika debugowania nie można zapisywać</translation>
    </message>
    <message>
        <source>the StationName setting: %1: give --station</source>
        <translation>ustawienie StationName: %1: podaj --station</translation>
    </message>
    <message>
        <source>the result queue: %1</source>
        <translation>kolejka wyników: %1</translation>
    </message>
    <message>
        <source>the trace: %1</source>
        <translation>nagranie linii: %1</translation>
    </message>
    <message>
        <source>the trace could not be written: %1</source>
        <translation>nie udało się zapisać nagrania linii: %1</translation>
    </message>
    <message>
        <source>%1: registered as template %2 (OracleTemplateNr written into the project)</source>
        <translation>%1: zarejestrowano jako szablon %2 (OracleTemplateNr zapisano w projekcie)</translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) left waiting in %1 are sent first</source>
        <translation>
            <numerusform>%n rekord oczekujący w %1 zostanie wysłany najpierw</numerusform>
            <numerusform>%n rekordy oczekujące w %1 zostaną wysłane najpierw</numerusform>
            <numerusform>%n rekordów oczekujących w %1 zostanie wysłanych najpierw</numerusform>
        </translation>
    </message>
    <message>
        <source>tester line %1: %2</source>
        <translation>linia testera %1: %2</translation>
    </message>
    <message>
        <source>tester line %1 (%2): %3</source>
        <translation>linia testera %1 (%2): %3</translation>
    </message>
    <message>
        <source>run %1 of %2</source>
        <translation>przebieg %1 z %2</translation>
    </message>
    <message>
        <source>the tester was not released: %1</source>
        <translation>tester nie został zwolniony: %1</translation>
    </message>
    <message>
        <source>cancelled: nothing of this run is saved</source>
        <translation>przerwano: nic z tego przebiegu nie zostanie zapisane</translation>
    </message>
    <message>
        <source>station error: the unit was not judged and nothing of this run is saved: %1</source>
        <translation>błąd stanowiska: wyrób nie został oceniony i nic z tego przebiegu nie zostanie zapisane: %1</translation>
    </message>
    <message>
        <source>the record of run %1 (serial %2) was not saved: the result queue: %3</source>
        <translation>rekord przebiegu %1 (numer seryjny %2) nie został zapisany: kolejka wyników: %3</translation>
    </message>
    <message>
        <source>database %1: the record of run %2 (serial %3) was refused: %4; it is kept aside in %5 (lumora-db queue)</source>
        <translation>baza danych %1: rekord przebiegu %2 (numer seryjny %3) został odrzucony: %4; jest przechowywany osobno w %5 (lumora-db queue)</translation>
    </message>
    <message>
        <source>database %1: the record of run %2 (serial %3) is not in the database yet: %4; it waits in %5 and the next run sends it</source>
        <translation>baza danych %1: rekordu przebiegu %2 (numer seryjny %3) nie ma jeszcze w bazie danych: %4; czeka w %5 i wyśle go następne uruchomienie</translation>
    </message>
    <message>
        <source>%1: the JSON results could not be written: %2</source>
        <translation>%1: nie udało się zapisać wyników w formacie JSON: %2</translation>
    </message>
    <message>
        <source>%1: the report could not be printed into this PDF file</source>
        <translation>%1: nie udało się wydrukować raportu do tego pliku PDF</translation>
    </message>
    <message>
        <source>%1: the results could not be saved</source>
        <translation>%1: nie udało się zapisać wyników</translation>
    </message>
    <message>
        <source>%1: the results could not be saved: %2</source>
        <translation>%1: nie udało się zapisać wyników: %2</translation>
    </message>
    <message>
        <source>%1 (lumora-run --help tells the options)</source>
        <translation>%1 (opcje opisuje lumora-run --help)</translation>
    </message>
    <message>
        <source>no pipe for the interrupt</source>
        <translation>nie można utworzyć potoku do obsługi przerwania</translation>
    </message>
    <message>
        <source>interrupted: stopping the run and releasing the tester</source>
        <translation>przerwano: zatrzymuję przebieg i zwalniam tester</translation>
    </message>
</context>
<context>
    <name>RunResults</name>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n błędny</numerusform>
            <numerusform>%n błędne</numerusform>
            <numerusform>%n błędnych</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n station error(s)</source>
        <translation>
            <numerusform>%n błąd stanowiska</numerusform>
            <numerusform>%n błędy stanowiska</numerusform>
            <numerusform>%n błędów stanowiska</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not run</source>
        <translation>
            <numerusform>%n niewykonany</numerusform>
            <numerusform>%n niewykonane</numerusform>
            <numerusform>%n niewykonanych</numerusform>
        </translation>
    </message>
    <message>
        <source>value: %1</source>
        <translation>wartość: %1</translation>
    </message>
    <message>
        <source>range: %1</source>
        <translation>zakres: %1</translation>
    </message>
    <message>
        <source>instrument: %1</source>
        <translation>przyrząd: %1</translation>
    </message>
    <message>
        <source>reason: %1</source>
        <translation>przyczyna: %1</translation>
    </message>
    <message>
        <source>cancelled during step %1</source>
        <translation>przerwano w kroku %1</translation>
    </message>
    <message>
        <source>cancelled after step %1</source>
        <translation>przerwano po kroku %1</translation>
    </message>
    <message>
        <source>cancelled before the first step</source>
        <translation>przerwano przed pierwszym krokiem</translation>
    </message>
    <message numerus="yes">
        <source>%n step(s) passed</source>
        <translation>
            <numerusform>%n krok poprawny</numerusform>
            <numerusform>%n kroki poprawne</numerusform>
            <numerusform>%n kroków poprawnych</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%n step(s))</source>
        <translation>
            <numerusform>(%n krok)</numerusform>
            <numerusform>(%n kroki)</numerusform>
            <numerusform>(%n kroków)</numerusform>
        </translation>
    </message>
    <message>
        <source>cycle %1 s</source>
        <translation>cykl %1 s</translation>
    </message>
</context>
<context>
    <name>lumora::gpsmonitor::TMonitorWindow</name>
    <message>
        <source>Lumora GPS monitor</source>
        <translation>Lumora – monitor GPS</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>COM1..COM256, or a device path such as /dev/ttyUSB0</source>
        <translation>COM1..COM256 lub ścieżka urządzenia, np. /dev/ttyUSB0</translation>
    </message>
    <message>
        <source>Baud:</source>
        <translation>Prędkość:</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Połącz</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Pozycja</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Szerokość geogr.</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Długość geogr.</translation>
    </message>
    <message>
        <source>Altitude (m)</source>
        <translation>Wysokość (m)</translation>
    </message>
    <message>
        <source>Time (UTC)</source>
        <translation>Czas (UTC)</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>Fix</source>
        <translation>Fix</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Nawigacja</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Tryb</translation>
    </message>
    <message>
        <source>PDOP / HDOP / VDOP</source>
        <translation>PDOP / HDOP / VDOP</translation>
    </message>
    <message>
        <source>Speed (kn / km/h)</source>
        <translation>Prędkość (w. / km/h)</translation>
    </message>
    <message>
        <source>Course</source>
        <translation>Kurs</translation>
    </message>
    <message>
        <source>Satellites used / in view</source>
        <translation>Satelity użyte / widoczne</translation>
    </message>
    <message>
        <source>Satellites</source>
        <translation>Satelity</translation>
    </message>
    <message>
        <source>Elev.</source>
        <translation>Wys.</translation>
    </message>
    <message>
        <source>Azim.</source>
        <translation>Azym.</translation>
    </message>
    <message>
        <source>Used</source>
        <translation>Użyty</translation>
    </message>
    <message>
        <source>Signal and sky</source>
        <translation>Sygnał i niebo</translation>
    </message>
    <message numerus="yes">
        <source>%n sentence(s)   last: %1</source>
        <translation>
            <numerusform>%n zdanie   ostatnie: %1</numerusform>
            <numerusform>%n zdania   ostatnie: %1</numerusform>
            <numerusform>%n zdań   ostatnie: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is not a port name: COM1..COM256, or a device path such as /dev/ttyUSB0</source>
        <translation>%1 nie jest nazwą portu: COM1..COM256 lub ścieżka urządzenia, np. /dev/ttyUSB0</translation>
    </message>
    <message>
        <source>the port cannot be opened</source>
        <translation>nie można otworzyć portu</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Rozłącz</translation>
    </message>
    <message>
        <source>listening on %1</source>
        <translation>nasłuch na %1</translation>
    </message>
    <message>
        <source>the receiver hung up</source>
        <translation>odbiornik się rozłączył</translation>
    </message>
    <message>
        <source>the receiver hung up: %1</source>
        <translation>odbiornik się rozłączył: %1</translation>
    </message>
    <message>
        <source>no sentence for %1 s</source>
        <translation>brak zdań od %1 s</translation>
    </message>
    <message>
        <source>Stale: %1</source>
        <translation>Nieaktualne: %1</translation>
    </message>
    <message>
        <source>(stale) %1</source>
        <translation>(nieaktualne) %1</translation>
    </message>
    <message>
        <source>%1 (geoid %2)</source>
        <translation>%1 (geoida %2)</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>tak</translation>
    </message>
</context>
<context>
    <name>programs</name>
    <message>
        <source>%1: &quot;%2&quot; is not a language of the programs: give en (English) or pl (Polish)</source>
        <translation>%1: „%2” nie jest językiem programów: podaj en (angielski) lub pl (polski)</translation>
    </message>
    <message>
        <source>the Language setting in %1</source>
        <translation>ustawienie Language w %1</translation>
    </message>
</context>
<context>
    <name>station</name>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>nieznana opcja %1</translation>
    </message>
    <message>
        <source>an empty project name</source>
        <translation>pusta nazwa projektu</translation>
    </message>
    <message>
        <source>one project only: %1</source>
        <translation>można podać tylko jeden projekt: %1</translation>
    </message>
    <message>
        <source>the database URL holds a password, which the process list would show: give it through PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data source instead</source>
        <translation>adres URL bazy danych zawiera hasło, które byłoby widoczne na liście procesów: podaj je przez PGPASSWORD lub ~/.pgpass (PostgreSQL) albo w źródle danych ODBC</translation>
    </message>
    <message>
        <source>the database URL (--db or the Database setting) holds a password: give it through PGPASSWORD, ~/.pgpass or the ODBC data source instead</source>
        <translation>adres bazy danych (--db albo ustawienie Database) zawiera hasło: podaj je przez PGPASSWORD, ~/.pgpass albo źródło danych ODBC</translation>
    </message>
    <message>
        <source>--station or the StationName setting: %1</source>
        <translation>--station albo ustawienie StationName: %1</translation>
    </message>
    <message>
        <source>--hardware-version or the HardwareVersion setting: %1</source>
        <translation>--hardware-version albo ustawienie HardwareVersion: %1</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>BŁĄD</translation>
    </message>
    <message>
        <source>CANCELLED</source>
        <translation>PRZERWANY</translation>
    </message>
    <message>
        <source>not run</source>
        <translation>nie wykonany</translation>
    </message>
    <message>
        <source>%1 (lumora-station --help tells the options)</source>
        <translation>%1 (lumora-station --help podaje opcje)</translation>
    </message>
    <message>
        <source>no display: set DISPLAY (or QT_QPA_PLATFORM=offscreen)</source>
        <translation>brak ekranu: ustaw DISPLAY (albo QT_QPA_PLATFORM=offscreen)</translation>
    </message>
    <message>
        <source>%1: the debug log&apos;s folder cannot be written</source>
        <translation>%1: nie można pisać do folderu dziennika debugowania</translation>
    </message>
    <message>
        <source>the trace (--trace or the Trace setting): %1</source>
        <translation>zapis linii (--trace albo ustawienie Trace): %1</translation>
    </message>
    <message>
        <source>the result queue cannot be opened: %1</source>
        <translation>nie można otworzyć kolejki wyników: %1</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 nie przyjmuje wartości</translation>
    </message>
    <message>
        <source>usage: lumora-station [PROJECT] [--port P] [--db URL] [--station NAME] [--hardware-version V]
                      [--fullscreen] [--language en|pl] [--debug-log DIR]

The operator&apos;s test station: scan a unit&apos;s serial number, the project runs on the tester,
the verdict shows, the record goes to the result database. Records wait in a local queue
(queue-PORT.db in the configuration folder) while the database cannot be reached.

Settings come from the section [Station] of settings.ini in $LUMORA_CONFIG_DIR (else
~/.config/lumora): Project, Port (default COM1), Database, StationName (default: the host&apos;s
name), HardwareVersion, FullScreen (0 or 1), RetrySeconds (default 10), DebugLog (a folder),
RegisterTemplate (0 or 1: a project whose OracleTemplateNr is 0 is registered in the
database at its first scan and the number written into the project file), Trace (a file).
The options override them for this run:
  PROJECT     the project (.kvt) or template (.tkvt) to open
  --port P    the tester&apos;s line: COM1..COM256 or a device path
  --db URL    the result database: sqlite:PATH, postgresql://user@host:port/db, odbc:DSN=...;
              no password in the URL (PGPASSWORD, ~/.pgpass or the DSN give it)
  --station NAME  the station&apos;s name on every record (default: the host&apos;s name)
  --hardware-version V
              the units&apos; hardware version for the record, over the project&apos;s OracleWersja
  --fullscreen    the window takes the whole screen (else it opens maximised)
  --language L    en or pl (default: the Language setting of [Programs], else the system&apos;s
                  locale)
  --debug-log DIR  the steps write their debug entries into DIR/Debug.log
  --trace FILE    the tester&apos;s line is recorded into FILE; lumora-sim replay FILE answers
                  as the recorded tester did
  -h, --help  this text
</source>
        <translation>użycie: lumora-station [PROJEKT] [--port P] [--db URL] [--station NAZWA] [--hardware-version V]
                      [--fullscreen] [--language en|pl] [--debug-log FOLDER]

Stanowisko testowe operatora: zeskanuj numer seryjny wyrobu, projekt wykona się na testerze,
pokaże się werdykt, a zapis trafi do bazy wyników. Zapisy czekają w lokalnej kolejce
(queue-PORT.db w folderze konfiguracji), dopóki baza danych jest nieosiągalna.

Ustawienia pochodzą z sekcji [Station] pliku settings.ini w $LUMORA_CONFIG_DIR (inaczej
~/.config/lumora): Project, Port (domyślnie COM1), Database, StationName (domyślnie: nazwa
komputera), HardwareVersion, FullScreen (0 albo 1), RetrySeconds (domyślnie 10), DebugLog (folder),
RegisterTemplate (0 albo 1: projekt z OracleTemplateNr równym 0 zostaje zarejestrowany w bazie
przy pierwszym skanowaniu, a jego numer wpisany do pliku projektu), Trace (plik).
Opcje zastępują je w tym uruchomieniu:
  PROJEKT     projekt (.kvt) albo szablon (.tkvt) do otwarcia
  --port P    linia testera: COM1..COM256 albo ścieżka urządzenia
  --db URL    baza wyników: sqlite:ŚCIEŻKA, postgresql://user@host:port/db, odbc:DSN=...;
              bez hasła w adresie (podaje je PGPASSWORD, ~/.pgpass albo DSN)
  --station NAZWA  nazwa stanowiska w każdym zapisie (domyślnie: nazwa komputera)
  --hardware-version V
              wersja elektroniki wyrobów do zapisu, ponad OracleWersja z projektu
  --fullscreen    okno zajmuje cały ekran (inaczej otwiera się zmaksymalizowane)
  --language L    en albo pl (domyślnie: ustawienie Language z [Programs], inaczej język
                  systemu)
  --debug-log FOLDER  kroki zapisują swoje wpisy diagnostyczne w FOLDER/Debug.log
  --trace PLIK    linia testera jest zapisywana do PLIKU; lumora-sim replay PLIK odpowiada
                  tak, jak nagrany tester
  -h, --help  ten tekst
</translation>
    </message>
</context>
<context>
    <name>station::TStationWindow</name>
    <message>
        <source>Lumora - test station</source>
        <translation>Lumora - stanowisko testowe</translation>
    </message>
    <message>
        <source>Open project...</source>
        <translation>Otwórz projekt...</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Numer seryjny:</translation>
    </message>
    <message>
        <source>scan the bar code</source>
        <translation>zeskanuj kod kreskowy</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>Nr</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Opis</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Wynik</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wartość</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Zakres</translation>
    </message>
    <message>
        <source>Instrument</source>
        <translation>Przyrząd</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Przyczyna</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Przerwij</translation>
    </message>
    <message>
        <source>Report preview</source>
        <translation>Podgląd raportu</translation>
    </message>
    <message>
        <source>Print report</source>
        <translation>Drukuj raport</translation>
    </message>
    <message>
        <source>Tester line %1: open</source>
        <translation>Linia testera %1: otwarta</translation>
    </message>
    <message>
        <source>Tester line %1: cannot be opened</source>
        <translation>Linia testera %1: nie można otworzyć</translation>
    </message>
    <message>
        <source>The port is this station&apos;s while it runs.</source>
        <translation>Port należy do tego stanowiska, dopóki ono działa.</translation>
    </message>
    <message>
        <source>Test station</source>
        <translation>Stanowisko testowe</translation>
    </message>
    <message>
        <source>Open project</source>
        <translation>Otwórz projekt</translation>
    </message>
    <message>
        <source>Projects (*.kvt)|*.kvt|Templates (*.tkvt)|*.tkvt</source>
        <translation>Projekty (*.kvt)|*.kvt|Szablony (*.tkvt)|*.tkvt</translation>
    </message>
    <message>
        <source>The project %1 has errors and is not opened:</source>
        <translation>Projekt %1 ma błędy i nie zostanie otwarty:</translation>
    </message>
    <message>
        <source>The project %1 cannot be opened.</source>
        <translation>Nie można otworzyć projektu %1.</translation>
    </message>
    <message>
        <source>The project %1 cannot be opened: there is no such file.</source>
        <translation>Nie można otworzyć projektu %1: nie ma takiego pliku.</translation>
    </message>
    <message numerus="yes">
        <source>Project opened with %n remark(s): %1</source>
        <translation>
            <numerusform>Projekt otwarty z %n uwagą: %1</numerusform>
            <numerusform>Projekt otwarty z %n uwagami: %1</numerusform>
            <numerusform>Projekt otwarty z %n uwagami: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>No project</source>
        <translation>Brak projektu</translation>
    </message>
    <message>
        <source>Station: %1</source>
        <translation>Stanowisko: %1</translation>
    </message>
    <message>
        <source>Hardware version: %1</source>
        <translation>Wersja elektroniki: %1</translation>
    </message>
    <message>
        <source>Database: none set</source>
        <translation>Baza danych: nie ustawiona</translation>
    </message>
    <message>
        <source>Database: checking...</source>
        <translation>Baza danych: sprawdzanie...</translation>
    </message>
    <message>
        <source>Database: ready</source>
        <translation>Baza danych: gotowa</translation>
    </message>
    <message>
        <source>Database: wrong address</source>
        <translation>Baza danych: błędny adres</translation>
    </message>
    <message>
        <source>Database: no connection</source>
        <translation>Baza danych: brak połączenia</translation>
    </message>
    <message>
        <source>Database: no result tables (lumora-db init)</source>
        <translation>Baza danych: brak tabel wyników (lumora-db init)</translation>
    </message>
    <message>
        <source>records waiting: unknown</source>
        <translation>czekające wyniki: nie wiadomo</translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) waiting</source>
        <translation>
            <numerusform>%n wynik czeka</numerusform>
            <numerusform>%n wyniki czekają</numerusform>
            <numerusform>%n wyników czeka</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n refused</source>
        <translation>
            <numerusform>%n odrzucony</numerusform>
            <numerusform>%n odrzucone</numerusform>
            <numerusform>%n odrzuconych</numerusform>
        </translation>
    </message>
    <message>
        <source>Records wait in this station&apos;s queue; no database is set (--db or the Database setting).</source>
        <translation>Wyniki czekają w kolejce stanowiska; baza danych nie jest ustawiona (--db albo ustawienie Database).</translation>
    </message>
    <message>
        <source>Refused records are kept aside: see lumora-db queue.</source>
        <translation>Odrzucone wyniki są odłożone na bok: zobacz lumora-db queue.</translation>
    </message>
    <message>
        <source>The report could not be printed.</source>
        <translation>Nie udało się wydrukować raportu.</translation>
    </message>
    <message>
        <source>Not accepted: %1.</source>
        <translation>Nie przyjęto: %1.</translation>
    </message>
    <message>
        <source>Serial number not accepted: %1.</source>
        <translation>Nie przyjęto numeru seryjnego: %1.</translation>
    </message>
    <message>
        <source>Scan ignored: the unit %1 is still being tested. Scan the next unit after its verdict.</source>
        <translation>Skan pominięty: wyrób %1 jest jeszcze testowany. Następny wyrób zeskanuj po werdykcie.</translation>
    </message>
    <message>
        <source>Empty scan ignored: scan the unit&apos;s serial number</source>
        <translation>Pusty skan pominięty: zeskanuj numer seryjny wyrobu</translation>
    </message>
    <message>
        <source>Serial number not accepted: nothing was tested</source>
        <translation>Nie przyjęto numeru seryjnego: nic nie testowano</translation>
    </message>
    <message>
        <source>%1: not tested</source>
        <translation>%1: nie testowany</translation>
    </message>
    <message>
        <source>Open a project first.</source>
        <translation>Najpierw otwórz projekt.</translation>
    </message>
    <message>
        <source>The tester line %1 cannot be opened: %2</source>
        <translation>Nie można otworzyć linii testera %1: %2</translation>
    </message>
    <message>
        <source>The project names no hardware version, which the record in the result database needs: set the project&apos;s key OracleWersja, or give the station --hardware-version or the HardwareVersion setting.</source>
        <translation>Projekt nie podaje wersji elektroniki, której wymaga zapis wyniku w bazie danych: ustaw w projekcie klucz OracleWersja albo podaj stanowisku --hardware-version lub ustawienie HardwareVersion.</translation>
    </message>
    <message>
        <source>Not accepted: %1 (the project&apos;s key OracleWersja). Correct OracleWersja, or give --hardware-version or the HardwareVersion setting.</source>
        <translation>Nie przyjęto: %1 (klucz projektu OracleWersja). Popraw OracleWersja albo podaj --hardware-version lub ustawienie HardwareVersion.</translation>
    </message>
    <message>
        <source>Not accepted: %1 (--hardware-version or the HardwareVersion setting).</source>
        <translation>Nie przyjęto: %1 (--hardware-version albo ustawienie HardwareVersion).</translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation>Sprawdzający</translation>
    </message>
    <message>
        <source>Enter the inspector&apos;s name.</source>
        <translation>Podaj imię i nazwisko.</translation>
    </message>
    <message>
        <source>Unit %1  ·  testing since %2</source>
        <translation>Wyrób %1  ·  test od %2</translation>
    </message>
    <message>
        <source>Unit %1  ·  %2</source>
        <translation>Wyrób %1  ·  %2</translation>
    </message>
    <message>
        <source>The run did not start.</source>
        <translation>Test się nie rozpoczął.</translation>
    </message>
    <message>
        <source>Nothing was recorded; check the tester and test the unit again.</source>
        <translation>Nic nie zapisano; sprawdź tester i przetestuj wyrób ponownie.</translation>
    </message>
    <message>
        <source>The test result was not saved in the queue: %1</source>
        <translation>Wynik testu nie został zapisany w kolejce: %1</translation>
    </message>
    <message>
        <source>The project is registered in the result database as template %1.</source>
        <translation>Projekt zarejestrowano w bazie wyników jako szablon %1.</translation>
    </message>
    <message>
        <source>The project could not be registered as a template (%1); its records carry template 0.</source>
        <translation>Nie udało się zarejestrować projektu jako szablonu (%1); jego zapisy mają szablon 0.</translation>
    </message>
</context>
</TS>
