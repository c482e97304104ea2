/*
 * Frees the handle, form and header list together; the form is made only once a handle exists.
 */
#include "curl_easy.h"

CurlEasy::~CurlEasy()
{
    curl_mime_free(mime_);
    curl_slist_free_all(headers_);
    if (handle_)
        curl_easy_cleanup(handle_);
}

curl_mime* CurlEasy::mime()
{
    if (!mime_ && handle_)
        mime_ = curl_mime_init(handle_);
    return mime_;
}
