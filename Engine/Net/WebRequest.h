#pragma once

#include "Engine/Core/WaitCondition.h"
#include "Engine/Net/TransferLimits.h"
#include "Engine/Net/WebRequestResult.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Engine {

class Runtime;

// One HTTP(S) exchange of the runtime's WebRequestSystem: it moves on the network thread from
// Send on, and what it reports (IsDone, verdict, progress, body) changes only at the pump's point
// of a frame. Headers go out in the order set, and curl adds none of its own beyond Host and
// Content-Length (no default Accept, Content-Type or Expect). TLS peers and host names are
// verified against the system's CA store. A dropped, truncated, stalled or oversized answer ends
// the request as a connection error whose Error() tells why (TransferLimits); a transfer that
// keeps moving has no time limit. Redirects are followed to https:// addresses, or within the
// request's own origin, and never take the body or the Authorization header to another origin;
// a redirect that cannot be followed ends the request as a connection error with its status. A
// routine waits for it with `co_await request` (a std::shared_ptr<WebRequest>). Main thread only.
class WebRequest final : public IWaitCondition {
public:
    WebRequest(std::string url, std::string method);
    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const;
    const std::string& Method() const;

    // Before Send.
    void SetRequestHeader(std::string name, std::string value);
    void SetRawBody(std::vector<std::uint8_t> body);
    // Keeps the answer's body; without it the body is read and dropped.
    void AttachResponseBuffer();
    // Without redirects, a redirect answer ends the request as a failure with its status.
    void SetFollowRedirects(bool follow);
    void SetLimits(const TransferLimits& limits);
    // A PEM file of the certificate authorities to trust instead of the system's.
    void SetCaFile(std::string path);

    // Starts the transfer on the current runtime's pump (installing it on first use).
    void Send();
    void Send(Runtime& runtime);

    bool IsDone() const;
    bool KeepWaiting() const override { return !IsDone(); }
    WebRequestResult Result() const;
    bool IsConnectionError() const { return Result() == WebRequestResult::ConnectionError; }
    bool IsProtocolError() const { return Result() == WebRequestResult::ProtocolError; }
    // 0 until an answer's status line arrived.
    long ResponseCode() const;
    // Why the request failed; empty on success.
    const std::string& Error() const;

    // 0..1 of the bytes to send / to receive; 0 while the size is unknown, 1 once done.
    float UploadProgress() const;
    float DownloadProgress() const;

    // The buffered answer body.
    std::span<const std::uint8_t> Data() const;
    std::string Text() const;
    std::vector<std::uint8_t> TakeData();

    // Stops a transfer in flight and frees it; the request then reads as a finished connection error.
    void Dispose();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace Engine
