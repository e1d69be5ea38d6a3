package jnitest.broken;

/** A host whose bridge class cannot be made. */
public class OmbraBridgeObject {
    public OmbraBridgeObject() {
        throw new UnsupportedOperationException("bridge unavailable");
    }

    public void onStart() {}
}
