/*
 * Where a voice call with a peer stands.
 */
#pragma once

enum class VoiceCallStatus { notStarted,
                             waitingForResponse,
                             connected,
                             incoming };
