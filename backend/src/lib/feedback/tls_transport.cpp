/*
 * Plugs a TCP stream with a time-out into OpenSSL: the callbacks that OpenSSL makes on the BIO
 * find the TlsTransport in its data pointer, move bytes through its stream and leave the first
 * error or the end of the stream there.
 */
#include "lib/feedback/tls_transport.hpp"

namespace zr::mail {

namespace {

TlsTransport& transport_of(BIO* bio) { return *static_cast<TlsTransport*>(BIO_get_data(bio)); }

int transport_write(BIO* bio, const char* data, int len) {
    TlsTransport& t = transport_of(bio);
    // With no retry flag set, a -1 from here counts as final and not as a request to call again.
    BIO_clear_retry_flags(bio);
    auto n = t.tcp.write_some(data, static_cast<std::size_t>(len), t.timeout);
    if (!n) {
        if (t.error.empty()) t.error = n.error();
        return -1;
    }
    return static_cast<int>(*n);
}

int transport_read(BIO* bio, char* data, int len) {
    TlsTransport& t = transport_of(bio);
    BIO_clear_retry_flags(bio);
    auto n = t.tcp.read_some(data, static_cast<std::size_t>(len), t.timeout);
    if (!n) {
        if (t.error.empty()) t.error = n.error();
        return -1;
    }
    if (*n == 0) t.eof = true;
    return static_cast<int>(*n);
}

long transport_ctrl(BIO* bio, int cmd, long, void*) {
    // Writes go straight to the stream, so a flush has nothing to do, yet it must report success:
    // the TLS handshake flushes and fails on 0.
    if (cmd == BIO_CTRL_FLUSH) return 1;
    if (cmd == BIO_CTRL_EOF) return transport_of(bio).eof ? 1 : 0;
    return 0;
}

int transport_create(BIO* bio) {
    // BIO_read and BIO_write refuse a BIO whose init flag is unset.
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* transport_method() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zirerir tcp transport");
        BIO_meth_set_write(m, transport_write);
        BIO_meth_set_read(m, transport_read);
        BIO_meth_set_ctrl(m, transport_ctrl);
        BIO_meth_set_create(m, transport_create);
        return m;
    }();
    return method;
}

}  // namespace

BIO* new_transport_bio(TlsTransport& t) {
    BIO* bio = BIO_new(transport_method());
    if (bio != nullptr) BIO_set_data(bio, &t);
    return bio;
}

}  // namespace zr::mail
