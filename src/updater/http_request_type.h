#pragma once

namespace HTTP {

enum RequestType : int {
    Post = 0, // POST of the body text, answer kept in memory
    Get = 1, // GET, answer kept in memory
    Download = 2, // GET appended to a local file, resumed from its length
    Put = 3, // PUT upload of a local file
    FormUpload = 4, // multipart POST: file, "filename", "path", "submit"
    Head = 5, // headers only
    FormFile = 6, // multipart POST with one named file field
};

} // namespace HTTP
