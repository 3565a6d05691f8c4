#include "lib/net/http_client.hpp"

namespace zr::net {

HttpResult http_get(const HttpRequest& request, const HttpOptions& options) {
    HttpRequest get = request;
    get.url = encode_spaces(request.url);
    get.method = Method::Get;
    get.body = nullptr;
    HttpTransport transport;
    return transport.perform(get, options);
}

}  // namespace zr::net
