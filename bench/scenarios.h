#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// Each scenario talks to the agent on 127.0.0.1:38475 / 38476 and prints its figures as
// "name: value unit" lines. Pointer and typing scenarios need $DISPLAY (the agent's X server).

// The pointer scenarios also print the agent's CPU use while they run when given its pid
// (0: not sampled).

// Pointer latency at rate_hz for seconds, beside its floors (XTest posted directly, the
// loopback WebSocket round trip), the agent's hello round trip, and the one-thread reference
// server (bench/reference.h) driven and timed the same way in rounds taken in turn with the agent.
// With second_phone, another phone scrolls through the agent at 125 Hz all the while (it moves no
// pointer, so the matching of frames to motions holds).
void pointer_latency(double rate_hz, double seconds, pid_t agent, bool second_phone = false);

// One phone sending as fast as it can for seconds: messages performed per second and the
// largest backlog (sent but not yet performed).
void pointer_flood(double seconds, pid_t agent);

// phones phones, each at rate_hz for seconds: latency of the aggregate stream and messages lost.
void pointer_scale(int phones, double rate_hz, double seconds, pid_t agent);

// text_input of plain ASCII and of characters the keymap lacks; key_tap "enter".
void typing();

// CPU, memory and threads of the running agent pid with 0, 1 and many idle phones.
void idle(pid_t agent, const std::vector<int>& phone_counts, double seconds);

// Starts agent_path runs times; time to the first discovery answer and the first connected reply.
void startup(const std::string& agent_path, int runs);

}  // namespace bench
