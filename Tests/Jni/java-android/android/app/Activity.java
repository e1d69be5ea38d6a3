package android.app;

import android.content.Intent;
import java.util.ArrayList;
import java.util.List;

/** Stand-in for the Android class of that name: records the intents it was asked to start. */
public class Activity {
    public final List<String> started = new ArrayList<>();

    public void startActivity(Intent intent) {
        started.add(intent.getAction() + " " + intent.getData());
    }
}
