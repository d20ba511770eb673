/*
 * Turns queued player ids into validation mails on one worker thread. validationRequested adds an
 * id under the mutex and wakes run, which takes ids in order and calls sendFor with the mutex
 * released. sendFor gets the address and token from the store, composes the message around link,
 * and hands it to libcurl, which pulls the text through readMessage. Each outcome ends as a log
 * line, and a failed mail is not queued again here. Destroying the Mailer first works off the
 * queue, so the store and the log must outlive it.
 */
#include "server/mailer.h"

#include <curl/curl.h>
#include <sys/random.h>

#include <chrono>
#include <cstring>
#include <ctime>

namespace lumora::server {

namespace {

constexpr size_t kMaxQueued = 1000;

struct Reading {
  const std::string* text;
  size_t at = 0;
};

// libcurl calls this repeatedly until it returns 0, which marks the end of the message. With room
// for 512 bytes, a 700-byte text goes out as 512, 188 and then 0.
size_t readMessage(char* buffer, size_t size, size_t count, void* data) {
  auto* r = static_cast<Reading*>(data);
  const size_t n = std::min(size * count, r->text->size() - r->at);
  std::memcpy(buffer, r->text->data() + r->at, n);
  r->at += n;
  return n;
}

std::string mailDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

}  // namespace

bool mailableAddress(const std::string& address) {
  if (address.size() < 3 || address.size() > 254) return false;
  const size_t at = address.find('@');
  // Exactly one @ is accepted, with text on both sides, so "a@b" is the shortest address that
  // passes.
  if (at == std::string::npos || at == 0 || at + 1 == address.size() || address.find('@', at + 1) != std::string::npos)
    return false;
  // The address goes unescaped into the To header and the SMTP recipient. The test c <= ' ' also
  // covers CR and LF, which could otherwise start a header of their own.
  for (const unsigned char c : address)
    if (c <= ' ' || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '(' || c == ')' || c == ',' || c == ';' ||
        c == '\\')
      return false;
  return true;
}

std::string newToken() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, or -1 when interrupted; the loop goes on
  // until all 16 are filled.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string token;
  // High half first: the byte 0x3f becomes "3f", so 16 bytes make 32 digits.
  for (unsigned char b : bytes) token += hex[b >> 4], token += hex[b & 15];
  return token;
}

// The thread starts inside the initializer list. thread_ is the last data member in the class, so
// the queue, mutex and flag that run uses already exist; keep it last.
Mailer::Mailer(const Settings& settings, Store& store, ServerLog& log)
    : settings_(settings), store_(store), log_(log), thread_([this] { run(); }) {}

Mailer::~Mailer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Mailer::validationRequested(std::int64_t playerId) {
  {
    std::lock_guard lock(mutex_);
    // The size test and the push share one lock, so the cap holds with many callers. A request
    // over it is dropped, with a log line.
    if (queue_.size() >= kMaxQueued) {
      log_.write("mail: queue full; no validation mail for player id=" + std::to_string(playerId));
      return;
    }
    queue_.push_back(playerId);
  }
  wake_.notify_one();
}

std::string Mailer::link(const std::string& token) const {
  std::string base = settings_.publicUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + kValidationPath + "?code=" + token;
}

void Mailer::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with every mail asked for sent
    const std::int64_t id = queue_.front();
    queue_.pop_front();
    // Released while sending, so that callers can queue more ids during a slow transfer.
    lock.unlock();
    sendFor(id);
    lock.lock();
  }
}

void Mailer::sendFor(std::int64_t id) {
  const std::string who = "mail: player id=" + std::to_string(id);
  const Outcome mail = store_.validationMail(id, newToken(), std::time(nullptr), settings_.mailInterval);
  if (!mail.done()) return log_.write(who + ": the database cannot be read: " + mail.error);
  // Row 0 holds the column names, so fewer than two rows means the store returned no mail to send.
  if (mail.rows.size() < 2) return log_.write(who + ": nothing to send (no address, or a mail went out lately)");
  const std::string address = mail.rows[1][0].value_or(""), token = mail.rows[1][1].value_or("");
  if (!mailableAddress(address)) return log_.write(who + ": the address cannot take a mail");

  const std::string message =
      "Date: " + mailDate() + "\r\nFrom: Lumora <" + settings_.mailFrom + ">\r\nTo: <" + address +
      ">\r\nSubject: Confirm your e-mail address for Lumora\r\nMessage-ID: <" + token + "." +
      std::to_string(std::time(nullptr)) + "@lumora>\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n\r\n"
      "Hello,\r\n\r\nplease confirm that this is your e-mail address for Lumora by opening this link:\r\n\r\n" +
      link(token) +
      "\r\n\r\nThen go back to the game: it sees the confirmation within a minute.\r\n"
      "If you did not connect to Lumora, you can ignore this mail.\r\n";
  CURL* curl = curl_easy_init();
  if (!curl) return log_.write(who + ": no mail client");
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + address + ">").c_str());
  // Holds only a pointer to message, so both must live until curl_easy_perform returns.
  Reading reading{&message};
  curl_easy_setopt(curl, CURLOPT_URL, settings_.smtpUrl.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + settings_.mailFrom + ">").c_str());
  // libcurl copies string options but not this list, which is why it is freed only after the
  // transfer.
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
  curl_easy_setopt(curl, CURLOPT_READDATA, &reading);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a process with
  // many threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  // Any value other than "require" or "none" acts as "try": TLS if the relay offers it, else
  // plain.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, settings_.smtpTls == "require" ? CURLUSESSL_ALL
                                          : settings_.smtpTls == "none"  ? CURLUSESSL_NONE
                                                                          : CURLUSESSL_TRY);
  if (!settings_.smtpUser.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings_.smtpUser.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings_.smtpPassword.c_str());
  }
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  // The address stays out of the log: its fingerprint is enough to follow it.
  if (code == CURLE_OK)
    log_.write(who + ": validation mail sent to " + fingerprint(address));
  else
    log_.write(who + ": the relay did not take the validation mail: " + curl_easy_strerror(code));
}

}  // namespace lumora::server
