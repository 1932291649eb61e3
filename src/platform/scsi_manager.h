// The SCSI manager the SCSI boxes talk through: which host adapters there
// are, and one command block at a time to a target on one of them. Requests
// run as the classic manager's do: sent, then polled until they leave
// "pending", or aborted. The Linux implementation sits on SCSI generic
// devices; a simulated bus serves tests and demonstrations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Request states, numbered as the classic manager numbers them.
enum ScsiRequestStatus : uint8_t {
  kSrbPending = 0x00,
  kSrbCompleted = 0x01,
  kSrbAborted = 0x02,
  kSrbAbortFailed = 0x03,
  kSrbCompletedWithError = 0x04,
  kSrbInvalidCommand = 0x80,
  kSrbInvalidAdapter = 0x81,
  kSrbNoDevice = 0x82,
  kSrbInvalidParameter = 0xE0,
  kSrbNoResources = 0xE5,
  kSrbBufferTooBig = 0xE6,
};

enum class ScsiDirection : uint8_t { None, In, Out };

struct ScsiSupportInfo {
  bool ready = false;      // the manager answered
  uint8_t adapterCount = 0;
};

struct ScsiAdapterInfo {
  std::string adapterName;  // at most 16 characters
  std::string managerName;  // at most 16 characters
  uint8_t hostId = 7;       // the adapter's own target id
};

struct ScsiRequest {
  // What to send.
  uint8_t adapter = 0, target = 0, lun = 0;
  uint8_t cdb[16] = {};
  uint8_t cdbLength = 6;    // 6 or 10 for the boxes
  ScsiDirection direction = ScsiDirection::None;
  uint8_t* data = nullptr;  // the caller's buffer, `length` bytes
  size_t length = 0;
  uint8_t senseLength = 14;
  uint32_t timeoutMs = 100;

  // What came back.
  uint8_t status = kSrbPending;
  uint8_t adapterStatus = 0;  // 0: the adapter saw no fault
  uint8_t targetStatus = 0;   // 0: good; 2: check condition, see `sense`
  uint8_t sense[32] = {};
  size_t transferred = 0;
};

class ScsiManager {
 public:
  virtual ~ScsiManager() = default;
  virtual ScsiSupportInfo SupportInfo() = 0;
  // False when there is no such adapter.
  virtual bool AdapterInquiry(uint8_t adapter, ScsiAdapterInfo& out) = 0;
  // Starts `req`; returns its status, which may already be final. `req` and
  // its buffer must stay alive until it leaves pending.
  virtual uint8_t Send(ScsiRequest& req) = 0;
  // Moves a pending request on; returns its status.
  virtual uint8_t Poll(ScsiRequest& req) = 0;
  // Asks a pending request to stop; kSrbAborted or kSrbAbortFailed.
  virtual uint8_t Abort(ScsiRequest& req) = 0;
};
