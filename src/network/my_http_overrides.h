#pragma once

class QNetworkAccessManager;
class QObject;

// The process-wide HTTP client settings: HTTPS servers are verified against
// the system's certificate authorities and their host names, with no way
// to switch that off. Every HTTP client of an instance is made by
// newClient, which applies them first.
class MyHttpOverrides {
public:
    // A new HTTP client, the settings applied.
    static QNetworkAccessManager* newClient(QObject* parent = nullptr);
    // Applies them now.
    static void apply();
};
