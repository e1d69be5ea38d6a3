package jnitest.isolated;

import jnitest.Recorder;

/** A bridge class only the app's own loader sees. */
public class OmbraBridgeObject {
    public void onStart() {
        Recorder.record("isolated.onStart");
    }
}
