#pragma once

#include <curl/curl.h>

// One libcurl easy handle with what hangs off it (header list, multipart
// form), all freed together when it goes.
class CurlEasy {
public:
    CurlEasy() :
        handle_(curl_easy_init()) { }
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    CURL* get() const { return handle_; }
    curl_slist** headerList() { return &headers_; }
    // Created on first use.
    curl_mime* mime();

private:
    CURL* handle_;
    curl_slist* headers_ = nullptr;
    curl_mime* mime_ = nullptr;
};
