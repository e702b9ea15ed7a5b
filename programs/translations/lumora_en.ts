<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>LumoraResults</name>
    <message numerus="yes">
        <source>%n file(s) written to %1</source>
        <translation>
            <numerusform>%n file written to %1</numerusform>
            <numerusform>%n files written to %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LumoraRun</name>
    <message numerus="yes">
        <source>%n error(s)</source>
        <translation>
            <numerusform>%n error</numerusform>
            <numerusform>%n errors</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n warning(s)</source>
        <translation>
            <numerusform>%n warning</numerusform>
            <numerusform>%n warnings</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) left waiting in %1 are sent first</source>
        <translation>
            <numerusform>%n record left waiting in %1 is sent first</numerusform>
            <numerusform>%n records left waiting in %1 are sent first</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RunResults</name>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n failed</numerusform>
            <numerusform>%n failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n station error(s)</source>
        <translation>
            <numerusform>%n station error</numerusform>
            <numerusform>%n station errors</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not run</source>
        <translation>
            <numerusform>%n not run</numerusform>
            <numerusform>%n not run</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n step(s) passed</source>
        <translation>
            <numerusform>%n step passed</numerusform>
            <numerusform>%n steps passed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>(%n step(s))</source>
        <translation>
            <numerusform>(%n step)</numerusform>
            <numerusform>(%n steps)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>lumora::gpsmonitor::TMonitorWindow</name>
    <message numerus="yes">
        <source>%n sentence(s)   last: %1</source>
        <translation>
            <numerusform>%n sentence   last: %1</numerusform>
            <numerusform>%n sentences   last: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>station::TStationWindow</name>
    <message numerus="yes">
        <source>Project opened with %n remark(s): %1</source>
        <translation>
            <numerusform>Project opened with %n remark: %1</numerusform>
            <numerusform>Project opened with %n remarks: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) waiting</source>
        <translation>
            <numerusform>%n record waiting</numerusform>
            <numerusform>%n records waiting</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n refused</source>
        <translation>
            <numerusform>%n refused</numerusform>
            <numerusform>%n refused</numerusform>
        </translation>
    </message>
</context>
</TS>
