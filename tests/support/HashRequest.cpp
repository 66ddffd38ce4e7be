/*
 * Fills a CxtHash request field by field; the input goes to the text field for CXT_SOURCE_TEXT and
 * to the file name for any other source.
 */
#include "HashRequest.h"

CxtHash HashRequest::Make(int32_t algorithm, int32_t sha2Size, int32_t source,
                          const std::string& input, int32_t style, int64_t offset) {
    CxtHash request;
    request.m_algorithm = algorithm;
    request.m_sha2Size = sha2Size;
    request.m_style = style;
    request.m_source = source;
    request.m_offset = offset;
    if (source == CXT_SOURCE_TEXT) {
        request.m_text = input;
    } else {
        request.m_fileName = input;
    }
    return request;
}
